/*
 * Joins the render world on enabling and leaves it on disabling.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/Scene.h"

void SpriteRenderer::OnEnable() { scene().render.Add(*this); }
void SpriteRenderer::OnDisable() { scene().render.Remove(*this); }
