// Links the web prefix's Box2D, SQLite and Nettle and runs each once; prints OK.
// SDL2_ttf and SDL2_image are only initialised, so the whole prefix is known to link.
#include <box2d/box2d.h>
#include <nettle/md5.h>
#include <sqlite3.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <string>

// Drops a ball from the origin with nothing to hit. Box2D updates speed before position, so 60
// steps give -10/3600 * (1 + 2 + ... + 60), about -5.08; the limit of -4 leaves room for rounding.
static bool box2dWorks() {
  b2World world(b2Vec2(0.0f, -10.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  b2Body* body = world.CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  body->CreateFixture(&circle, 1.0f);
  for (int i = 0; i < 60; ++i) world.Step(1.0f / 60.0f, 8, 3);
  return body->GetPosition().y < -4.0f;  // about -5 after one second of fall
}

// Uses an in-memory database, so no file is needed. Each step runs only if ok still holds, and the
// cleanup runs either way.
static bool sqliteWorks() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, "CREATE TABLE kv(k TEXT PRIMARY KEY, v TEXT);"
                             "INSERT INTO kv VALUES('best','42');",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "SELECT v FROM kv WHERE k='best'", -1, &st, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_step(st) == SQLITE_ROW &&
       std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "42";
  // Finalised before closing, because sqlite3_close refuses while a statement is open. A null st
  // is a harmless no-op.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ok;
}

// Compares the MD5 of "abc" with its published test value.
static bool nettleWorks() {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, 3, reinterpret_cast<const uint8_t*>("abc"));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  char hex[2 * MD5_DIGEST_SIZE + 1];
  // Each call writes two digits and a terminator, which the next call overwrites; the last one
  // fills the extra byte of hex.
  for (int i = 0; i < MD5_DIGEST_SIZE; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return std::strcmp(hex, "900150983cd24fb0d6963f7d28e17f72") == 0;
}

static bool sdlLinks() {
  const int want = IMG_INIT_PNG | IMG_INIT_JPG;
  return SDL_Init(SDL_INIT_TIMER) == 0 && TTF_Init() == 0 && (IMG_Init(want) & want) == want;
}

int main(int, char**) {
  // All four checks run before any result is tested, so one run names every library that failed.
  const bool b = box2dWorks(), s = sqliteWorks(), n = nettleWorks(), l = sdlLinks();
  if (b && s && n && l) {
    std::puts("OK");
    return 0;
  }
  std::printf("FAILED:%s%s%s%s\n", b ? "" : " box2d", s ? "" : " sqlite", n ? "" : " nettle",
              l ? "" : " sdl");
  return 1;
}
