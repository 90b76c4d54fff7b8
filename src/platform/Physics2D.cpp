#include "platform/Physics2D.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Object.h"

namespace {

constexpr std::size_t EVENT_CAPACITY = 256;
constexpr std::size_t PAIR_CAPACITY = 256;
constexpr std::size_t COLLIDER_CAPACITY = 256;
constexpr std::size_t PENDING_EXIT_CAPACITY = 64;

Collider2D* ColliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

}  // namespace

struct Physics2D::Impl : public b2ContactListener, public b2ContactFilter {
    // A begin or end seen by the world during a step, dispatched after it. The serials
    // tell whether a collider has left (or left and rejoined) the world since.
    struct Event {
        Ref<Collider2D> a, b;  // a joined the world first
        std::uint32_t serialA = 0, serialB = 0;
        bool begin = false;
    };
    // A pair whose enter has been sent; toldA/toldB: that side has received it.
    struct Pair {
        Collider2D* a;
        Collider2D* b;
        bool toldA;
        bool toldB;
    };

    b2World world{b2Vec2(0.0f, 0.0f)};
    std::vector<Collider2D*> colliders;
    std::vector<Event> events;
    std::vector<Pair> pairs;
    // Exits owed by colliders that left the world, in the order they left.
    struct PendingExit {
        Ref<Collider2D> receiver, leaver;
    };
    std::vector<PendingExit> pendingExits;
    std::uint32_t nextSerial = 1;
    int sending = 0;  // depth of trigger messages being delivered
    bool stepping = false;
    bool dispatching = false;

    Impl() {
        colliders.reserve(COLLIDER_CAPACITY);
        events.reserve(EVENT_CAPACITY);
        pairs.reserve(PAIR_CAPACITY);
        pendingExits.reserve(PENDING_EXIT_CAPACITY);
        world.SetContactListener(this);
        world.SetContactFilter(this);
        // Bodies only follow their objects: Sync decides which are awake.
        world.SetAllowSleeping(false);
        world.SetContinuousPhysics(false);
    }

    // Box2D calls these inside b2World::Step (and EndContact also from DestroyBody,
    // when the leaving collider reports its exits itself): record only.
    void BeginContact(b2Contact* contact) override { Record(contact, true); }
    void EndContact(b2Contact* contact) override { Record(contact, false); }

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override {
        return &ColliderOf(fixtureA)->gameObject() != &ColliderOf(fixtureB)->gameObject();
    }

    void Record(b2Contact* contact, bool begin) {
        if (!stepping) return;
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (b->_serial < a->_serial) std::swap(a, b);
        Event& e = events.emplace_back();
        e.a = a;
        e.b = b;
        e.serialA = a->_serial;
        e.serialB = b->_serial;
        e.begin = begin;
    }

    int FindPair(const Collider2D* a, const Collider2D* b) const {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const Pair& p = pairs[i];
            if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) return static_cast<int>(i);
        }
        return -1;
    }

    static bool IsCurrent(const Collider2D* c, std::uint32_t serial) {
        return c && c->_body && c->_serial == serial;
    }

    // Puts the body where the object is now; reshapes it if its size changed.
    static void Sync(Collider2D& c) {
        const Collider2D::WorldShape shape = c.ComputeWorldShape();
        if (shape == c._synced) return;
        b2Fixture* fixture = c._body->GetFixtureList();
        if (shape.radius != c._synced.radius || shape.halfSize != c._synced.halfSize) {
            ShapeFixture(*fixture->GetShape(), shape);
        }
        c._body->SetTransform(b2Vec2(shape.center.x, shape.center.y), shape.angle);
        c._synced = shape;
        c._dirty = true;
    }

    static void ShapeFixture(b2Shape& target, const Collider2D::WorldShape& shape) {
        if (shape.kind == Collider2D::WorldShape::Kind::Circle) {
            static_cast<b2CircleShape&>(target).m_radius = shape.radius;
        } else {
            auto& box = static_cast<b2PolygonShape&>(target);
            box.SetAsBox(shape.halfSize.x, shape.halfSize.y);
            // No skin: overlaps are tested against the exact rectangle.
            box.m_radius = 0.0f;
        }
    }

    void SyncAll() {
        for (Collider2D* c : colliders) Sync(*c);
    }

    // Only bodies that changed since the last step (or joined since) are awake for it:
    // the world re-tests a contact when one of its bodies is awake, and a pair of
    // unchanged shapes cannot have changed, so the resting majority costs nothing.
    void SyncForStep() {
        for (Collider2D* c : colliders) {
            Sync(*c);
            c->_body->SetAwake(c->_dirty);
            c->_dirty = false;
        }
    }

    void SendEnter(Collider2D& receiver, Collider2D& other) {
        ++sending;
        receiver.gameObject().SendTriggerEnter2D(other);
        --sending;
        FlushExits();
    }
    void SendExit(Collider2D& receiver, Collider2D& other) {
        ++sending;
        receiver.gameObject().SendTriggerExit2D(other);
        --sending;
        FlushExits();
    }

    // A collider that leaves while a message is being delivered owes its exits until that
    // message has reached every component of its object: a later component must not hear
    // the exit before the enter it is still waiting for.
    void FlushExits() {
        if (sending > 0) return;
        ++sending;
        // Index loop: the exits' handlers may switch off more colliders, which queue
        // behind these.
        for (std::size_t i = 0; i < pendingExits.size(); ++i) {
            Collider2D* receiver = pendingExits[i].receiver.Get();
            Collider2D* leaver = pendingExits[i].leaver.Get();
            if (receiver && leaver) receiver->gameObject().SendTriggerExit2D(*leaver);
        }
        pendingExits.clear();
        --sending;
    }

    void Dispatch() {
        dispatching = true;
        // Handlers never add events (the world only records while stepping), so the
        // vector is stable; colliders may leave or join at any point.
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event& e = events[i];
            Collider2D* a = e.a.Get();
            Collider2D* b = e.b.Get();
            if (!IsCurrent(a, e.serialA) || !IsCurrent(b, e.serialB)) continue;
            if (e.begin) {
                if (!a->isTrigger && !b->isTrigger) continue;
                if (FindPair(a, b) >= 0) continue;
                pairs.push_back(Pair{a, b, true, false});
                SendEnter(*a, *b);
                // If either side left the world meanwhile, the pair is gone and b, which
                // never heard of it, is not told.
                const int p = FindPair(a, b);
                if (p < 0) continue;
                pairs[static_cast<std::size_t>(p)].toldB = true;
                SendEnter(*b, *a);
            } else {
                const int p = FindPair(a, b);
                if (p < 0) continue;
                const Pair pair = pairs[static_cast<std::size_t>(p)];
                pairs.erase(pairs.begin() + p);
                if (pair.toldA) SendExit(*pair.a, *pair.b);
                if (pair.toldB && e.a.Get() && e.b.Get()) SendExit(*pair.b, *pair.a);
            }
        }
        events.clear();
        dispatching = false;
    }
};

Physics2D::Physics2D(Scene& scene) : _scene(scene), _impl(std::make_unique<Impl>()) {}

Physics2D::~Physics2D() {
    // The world frees the bodies; colliders that outlive it must not touch them.
    for (Collider2D* c : _impl->colliders) {
        c->_body = nullptr;
        c->_world = nullptr;
        c->_index = -1;
    }
}

void Physics2D::Step(float deltaTime) {
    if (deltaTime <= 0.0f) return;
    Impl& impl = *_impl;
    if (impl.dispatching || impl.sending > 0 || impl.world.IsLocked()) {
        Log::Error("Physics2D::Step called from a trigger handler; ignored");
        return;
    }
    impl.SyncForStep();
    impl.events.clear();
    impl.stepping = true;
    // A zero time step finds new pairs and re-tests the contacts of awake bodies, which
    // is all triggers need, and skips the solver: nothing is integrated or pushed, and
    // no per-body island pass runs.
    impl.world.Step(0.0f, 1, 1);
    impl.stepping = false;
    impl.Dispatch();
}

void Physics2D::Register(Collider2D& collider) {
    if (collider._body) return;
    Impl& impl = *_impl;
    if (impl.world.IsLocked()) {
        Log::Error("collider on '%s' enabled inside the physics step; not added", collider.gameObject().name.c_str());
        return;
    }
    // Creates the collider's anchor now, so that recording contacts never allocates.
    { Ref<Collider2D> anchor(collider); }

    const Collider2D::WorldShape shape = collider.ComputeWorldShape();
    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.gravityScale = 0.0f;
    bodyDef.allowSleep = false;
    bodyDef.fixedRotation = true;
    bodyDef.position.Set(shape.center.x, shape.center.y);
    bodyDef.angle = shape.angle;
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(&collider);

    b2CircleShape circle;
    b2PolygonShape box;
    b2Shape* fixtureShape = &circle;
    if (shape.kind == Collider2D::WorldShape::Kind::Box) fixtureShape = &box;
    Impl::ShapeFixture(*fixtureShape, shape);

    b2FixtureDef fixtureDef;
    fixtureDef.shape = fixtureShape;
    fixtureDef.isSensor = true;  // never pushes or is pushed
    fixtureDef.density = 0.0f;
    fixtureDef.userData.pointer = reinterpret_cast<uintptr_t>(&collider);

    // The fixture copies the shape; the world owns both.
    collider._body = impl.world.CreateBody(&bodyDef);
    collider._body->CreateFixture(&fixtureDef);
    collider._world = this;
    collider._serial = impl.nextSerial++;
    collider._synced = shape;
    collider._dirty = true;
    collider._index = static_cast<int>(impl.colliders.size());
    impl.colliders.push_back(&collider);
}

void Physics2D::Unregister(Collider2D& collider, bool notifyPartners) {
    if (!collider._body) return;
    Impl& impl = *_impl;
    if (impl.world.IsLocked()) {
        // No game code runs inside the step, so this is a broken invariant of ours.
        Log::Error("collider on '%s' removed inside the physics step", collider.gameObject().name.c_str());
        return;
    }
    // Box2D reports the touching contacts through EndContact here; the listener ignores
    // them and the exits go out below, from our own record of what was told.
    impl.world.DestroyBody(collider._body);
    collider._body = nullptr;
    collider._world = nullptr;

    const std::size_t slot = static_cast<std::size_t>(collider._index);
    impl.colliders[slot] = impl.colliders.back();
    impl.colliders[slot]->_index = static_cast<int>(slot);
    impl.colliders.pop_back();
    collider._index = -1;

    for (const Impl::Pair& p : impl.pairs) {
        if (!notifyPartners) break;
        if (p.a == &collider && p.toldB) impl.pendingExits.push_back({p.b, collider});
        if (p.b == &collider && p.toldA) impl.pendingExits.push_back({p.a, collider});
    }
    impl.pairs.erase(std::remove_if(impl.pairs.begin(), impl.pairs.end(),
                                    [&](const Impl::Pair& p) { return p.a == &collider || p.b == &collider; }),
                     impl.pairs.end());
    impl.FlushExits();
}

int Physics2D::OverlapCircleNonAlloc(Vector2 center, float radius, Collider2D** results, int capacity) {
    if (radius < 0.0f || capacity <= 0 || !results) return 0;
    Impl& impl = *_impl;
    if (impl.world.IsLocked()) return 0;
    if (autoSyncTransforms) impl.SyncAll();

    struct Query : public b2QueryCallback {
        b2CircleShape circle;
        b2Transform xf;
        Collider2D** results;
        int capacity;
        int count = 0;
        bool hitTriggers;

        bool ReportFixture(b2Fixture* fixture) override {
            Collider2D* c = ColliderOf(fixture);
            if (!hitTriggers && c->isTrigger) return true;
            if (!b2TestOverlap(&circle, 0, fixture->GetShape(), 0, xf, fixture->GetBody()->GetTransform())) return true;
            results[count++] = c;
            return count < capacity;
        }
    } query;
    query.circle.m_radius = radius;
    query.xf.Set(b2Vec2(center.x, center.y), 0.0f);
    query.results = results;
    query.capacity = capacity;
    query.hitTriggers = queriesHitTriggers;

    b2AABB aabb;
    aabb.lowerBound.Set(center.x - radius, center.y - radius);
    aabb.upperBound.Set(center.x + radius, center.y + radius);
    impl.world.QueryAABB(&query, aabb);
    return query.count;
}

void Physics2D::SyncTransforms() {
    if (!_impl->world.IsLocked()) _impl->SyncAll();
}

int Physics2D::OverlapCircleAll(Vector2 center, float radius, std::vector<Collider2D*>& out) {
    out.clear();
    // Every collider fits, so the buffer never runs out.
    out.resize(_impl->colliders.size());
    const int count = out.empty() ? 0 : OverlapCircleNonAlloc(center, radius, out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(count));
    return count;
}

int Physics2D::colliderCount() const { return static_cast<int>(_impl->colliders.size()); }
int Physics2D::touchingPairCount() const { return static_cast<int>(_impl->pairs.size()); }
