/*
 * Formats numbers into the text and keeps the render world's list current.
 */
#include "platform/render/TextMesh.h"

#include <charconv>

#include "platform/Scene.h"

void TextMesh::SetNumber(int value) {
    char buffer[16];
    // The longest int takes 11 characters; no terminator is written.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc()) text.assign(buffer, end);
}

void TextMesh::OnEnable() { scene().render.Add(*this); }
void TextMesh::OnDisable() { scene().render.Remove(*this); }
