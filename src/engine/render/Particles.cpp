// Particle systems: parsing of the definition file, emission, ageing and drawing.
// The fields of the definition file are described in docs/format-particles.md.
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string_view>

#include "engine/core/DataLimits.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Reads a particle definition, then emits, ages and draws the particles it describes. create()
// fills a Definition through DefinitionReader, has readDefinition check the values, copies some of
// them into the node and reserves the pool. After onEnter(), update() first ages and moves the
// living particles, then pays out the births owed, and last compares the running time with the
// duration. draw() turns the pool into one batch of quads, with size and colour interpolated by
// age. Definition, pool, counters and draw buffers sit in the State these methods share.
struct ColorF {
    float r = 1, g = 1, b = 1, a = 1;
};

}  // namespace

// The initial values are the defaults of the file format: a field missing from the file leaves its
// member as it is here. A "Var" member is the largest deviation either way from the value beside
// it.
struct ParticleSystem::Definition {
    std::string texture;
    int maxParticles = 200;
    float emissionRate = 50;  // particles per second
    float duration = -1;      // seconds; -1: forever
    float life = 1, lifeVar = 0;
    float speed = 100, speedVar = 0;
    float angle = 90, angleVar = 0;  // degrees, counter-clockwise from +x
    Vec2 gravity;                    // points per second squared
    Vec2 sourcePositionVar;          // half extents of the emission area
    float startSize = 16, startSizeVar = 0;
    float endSize = -1, endSizeVar = 0;  // -1: keep the start size
    ColorF startColor, startColorVar{0, 0, 0, 0};
    ColorF endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    bool additive = false;
    PositionType positionType = PositionType::Free;
};

namespace {

using nlohmann::json;

// Reads the optional fields of a definition; false with a message on the first bad one.
class DefinitionReader {
public:
    // Keeps a reference, so the JSON must outlive the reader.
    explicit DefinitionReader(const json& j) : j_(j) {}
    const std::string& error() const { return error_; }

    // An absent field counts as success and leaves out at its default. The other readers follow
    // the same rule, so false always means that error() names a field that is present and bad.
    bool number(const char* key, float& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_number()) return fail(key, "is not a number");
        if (!sane(*it)) return fail(key, "is not a number from -1000000 to 1000000");
        out = it->get<float>();
        return true;
    }
    bool integer(const char* key, int& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_number_integer()) return fail(key, "is not an integer");
        // Checked before the conversion, so that a large integer is refused instead of being cut
        // down to an int.
        if (!sane(*it)) return fail(key, "is not a number from -1000000 to 1000000");
        out = it->get<int>();
        return true;
    }
    bool text(const char* key, std::string& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_string()) return fail(key, "is not a string");
        out = it->get<std::string>();
        return true;
    }
    bool vec2(const char* key, Vec2& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return fail(key, "is not a list of two numbers");
        if (!sane((*it)[0]) || !sane((*it)[1]))
            return fail(key, "is not a list of two numbers from -1000000 to 1000000");
        out = Vec2((*it)[0].get<float>(), (*it)[1].get<float>());
        return true;
    }
    // Colours are [r, g, b, a] with each channel 0..1.
    bool color(const char* key, ColorF& out) {
        auto it = j_.find(key);
        if (it == j_.end()) return true;
        if (!it->is_array() || it->size() != 4) return fail(key, "is not a list of four numbers");
        float v[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!(*it)[i].is_number()) return fail(key, "is not a list of four numbers");
            if (!sane((*it)[i]))
                return fail(key, "is not a list of four numbers from -1000000 to 1000000");
            v[i] = (*it)[i].get<float>();
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    // Returns false so that a reader can end with "return fail(...)". The text reads like: field
    // "life" is not positive.
    bool fail(const char* key, const char* problem) {
        error_ = std::string("field \"") + key + "\" " + problem;
        return false;
    }

private:
    // Every number of a definition (sizes, speeds, rates, times, colours): finite and far
    // inside what a float holds, so that no sum or product of them overflows.
    static bool sane(const json& v) {
        return datalimits::finiteWithin(v.get<double>(), -MAX_VALUE, MAX_VALUE);
    }
    // The messages above spell this limit out, so they have to change with it.
    static constexpr double MAX_VALUE = 1000000;

    const json& j_;
    std::string error_;
};

// Far above any effect of the game (they use under 300), far below a memory problem.
constexpr int MAX_PARTICLES_PER_SYSTEM = 10000;

bool readDefinition(const json& j, ParticleSystem::Definition& d, std::string& error) {
    if (!j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    DefinitionReader r(j);
    std::string blend = "normal", position = "free";
    // The && chain stops at the first bad field, so the error kept is that one and later fields
    // are not read. The definition may then be half filled; create() throws it away.
    const bool ok =
        r.text("texture", d.texture) && r.integer("maxParticles", d.maxParticles) &&
        r.number("emissionRate", d.emissionRate) && r.number("duration", d.duration) &&
        r.number("life", d.life) && r.number("lifeVar", d.lifeVar) && r.number("speed", d.speed) &&
        r.number("speedVar", d.speedVar) && r.number("angle", d.angle) &&
        r.number("angleVar", d.angleVar) && r.vec2("gravity", d.gravity) &&
        r.vec2("sourcePositionVar", d.sourcePositionVar) && r.number("startSize", d.startSize) &&
        r.number("startSizeVar", d.startSizeVar) && r.number("endSize", d.endSize) &&
        r.number("endSizeVar", d.endSizeVar) && r.color("startColor", d.startColor) &&
        r.color("startColorVar", d.startColorVar) && r.color("endColor", d.endColor) &&
        r.color("endColorVar", d.endColorVar) && r.text("blend", blend) &&
        r.text("positionType", position);
    auto bad = [&](const char* key, const char* problem) {
        r.fail(key, problem);
        error = r.error();
        return false;
    };
    if (!ok) {
        error = r.error();
        return false;
    }
    // Has to be ruled out before create() casts the count to size_t, where -1 would become an
    // enormous number to reserve.
    if (d.maxParticles < 0) return bad("maxParticles", "is negative");
    // The pool is reserved up front: an absurd count would take the process down.
    if (d.maxParticles > MAX_PARTICLES_PER_SYSTEM) return bad("maxParticles", "is above 10000");
    if (d.emissionRate < 0) return bad("emissionRate", "is negative");
    if (d.life <= 0) return bad("life", "is not positive");
    if (blend == "additive")
        d.additive = true;
    else if (blend != "normal")
        return bad("blend", "is neither \"normal\" nor \"additive\"");
    if (position == "relative")
        d.positionType = ParticleSystem::PositionType::Relative;
    else if (position != "free")
        return bad("positionType", "is neither \"free\" nor \"relative\"");
    return true;
}

// Spreads evenly around the value: 100 with a variance of 20 gives 80 to 120. With no variance no
// random number is drawn.
float vary(float value, float variance) {
    return variance == 0 ? value : value + variance * randomReal(-1.0f, 1.0f);
}

// Each channel varies on its own and is clamped to 0..1, so a wide variance piles up at the ends
// instead of leaving the range.
ColorF vary(const ColorF& c, const ColorF& v) {
    auto ch = [](float x, float dx) { return std::clamp(vary(x, dx), 0.0f, 1.0f); };
    return {ch(c.r, v.r), ch(c.g, v.g), ch(c.b, v.b), ch(c.a, v.a)};
}

// Rounds to the nearest byte: 0.5 is 127.5 and becomes 128. The clamp comes first, so the cast
// cannot wrap.
uint8_t toByte(float x) {
    return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255));
}

}  // namespace

struct ParticleSystem::State {
    struct Particle {
        Vec2 pos;  // world (free) or the parent's space (relative)
        Vec2 vel;
        float scale;  // the system's scale at birth: speeds, gravity and sizes follow it
        // life counts down to 0 while totalLife stays fixed; draw() gets the age from their ratio.
        float life, totalLife;
        float startSize, endSize;
        ColorF startColor, endColor;
    };

    Definition def;
    std::vector<Particle> particles;
    // Advances only while the system is active, so the time its last particles need to die is not
    // counted.
    float elapsed = 0;
    float emitCounter = 0;
    RefPtr<Texture> texture;
    Rect uv{0, 0, 1, 1};
    // Kept between draws so that the storage is reused; draw() clears and refills both lists.
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};

ParticleSystem::ParticleSystem() : state_(std::make_shared<State>()) {}

ParticleSystem* ParticleSystem::create(const std::string& file) {
    std::string why;
    const std::optional<std::string> text = FileUtils::instance().readText(file, &why);
    if (!text) {
        log("particles: \"%s\": %s", file.c_str(),
            why == "not found" ? "file not found" : why.c_str());
        return nullptr;
    }
    json j;
    std::string detail;
    const datalimits::ParseResult parsed = datalimits::parseJson(*text, j, detail);
    if (parsed != datalimits::ParseResult::Ok) {
        log("particles: \"%s\": %s", file.c_str(),
            parsed == datalimits::ParseResult::TooDeep ? detail.c_str() : "not valid JSON");
        return nullptr;
    }
    // Not in the autorelease pool until the end of the function, so the error path below must
    // delete it by hand.
    auto* ps = new ParticleSystem();
    Definition& d = ps->state_->def;
    std::string error;
    if (!readDefinition(j, d, error)) {
        log("particles: \"%s\": %s", file.c_str(), error.c_str());
        delete ps;
        return nullptr;
    }
    // Sizes, duration and position type are used from these copies by update() and draw().
    // Changing the definition after this point would not affect them.
    ps->startSize_ = d.startSize;
    ps->startSizeVar_ = d.startSizeVar;
    ps->endSize_ = d.endSize;
    ps->endSizeVar_ = d.endSizeVar;
    ps->duration_ = d.duration;
    ps->positionType_ = d.positionType;
    // update() never lets the pool grow past maxParticles, so this one reservation spares it any
    // reallocation.
    ps->state_->particles.reserve(static_cast<size_t>(d.maxParticles));

    // The texture: an atlas frame, else a picture file; without one, plain quads.
    if (!d.texture.empty()) {
        if (const SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(d.texture)) {
            ps->state_->texture = f->texture;
            const float w = static_cast<float>(f->texture->width());
            const float h = static_cast<float>(f->texture->height());
            // From pixels in the atlas to 0..1 of the texture: a frame 64 wide at x 128 of a
            // texture 512 wide gets u 0.25 and width 0.125.
            ps->state_->uv = Rect(f->rect.origin.x / w, f->rect.origin.y / h,
                                  f->rect.size.width / w, f->rect.size.height / h);
        } else if (FileUtils::instance().isFileExist(d.texture)) {
            ps->state_->texture = TextureCache::instance().addImage(d.texture);
        } else {
            log("particles: \"%s\": texture \"%s\" not found, drawing plain quads", file.c_str(),
                d.texture.c_str());
        }
    }
    ps->autorelease();
    return ps;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Stops births only. The living particles go on ageing and being drawn until they die.
void ParticleSystem::stopSystem() {
    active_ = false;
    state_->emitCounter = 0;
}

size_t ParticleSystem::getParticleCount() const { return state_->particles.size(); }

void ParticleSystem::update(float dt) {
    State& s = *state_;
    const Definition& d = s.def;

    // Age and move the living particles.
    for (size_t i = 0; i < s.particles.size();) {
        State::Particle& p = s.particles[i];
        p.life -= dt;
        if (p.life <= 0) {
            // The last particle takes the dead one's slot, which avoids shifting the rest. The
            // index stays put because the particle moved in has not been aged this frame yet. The
            // pool's order is therefore not the order of birth.
            p = s.particles.back();
            s.particles.pop_back();
            continue;
        }
        // Velocity is updated before position, so the new speed already counts in this step: from
        // rest, with gravity -100, scale 1 and dt 0.1, the speed becomes -10 and the move is -1.
        p.vel += d.gravity * (p.scale * dt);
        p.pos += p.vel * dt;
        ++i;
    }

    if (!active_) {
        // Removal under its own update is safe: the node lives on until the frame ends.
        if (autoRemoveOnFinish_ && s.particles.empty()) removeFromParentAndCleanup(true);
        return;
    }
    s.elapsed += dt;

    // Emit. Free particles are born at the system's place in the world, relative ones at
    // its place in the parent.
    if (d.emissionRate > 0) {
        // The fraction carries over between frames. At 50 per second and 60 frames per second 0.83
        // is owed each frame: no birth in the first, then 1.67 gives one birth and leaves 0.67.
        s.emitCounter += dt * d.emissionRate;  // births owed, in particles
        const size_t maxCount = static_cast<size_t>(d.maxParticles);
        // Tested before the loop as well, so the world transform is worked out only when something
        // will be born.
        if (s.emitCounter >= 1 && s.particles.size() < maxCount) {
            Vec2 origin;
            float scale;
            if (positionType_ == PositionType::Free) {
                const Transform t = nodeToWorldTransform();
                // The anchor in the node's own space, taken through the world transform next, so
                // that particles come from the anchor point and not from the lower left corner.
                const Vec2 a(getAnchorPoint().x * getContentSize().width,
                             getAnchorPoint().y * getContentSize().height);
                origin = Vec2(t.a * a.x + t.c * a.y + t.tx, t.b * a.x + t.d * a.y + t.ty);
                // The length of the transformed x axis, which rotation does not change: at scale 2
                // turned by 90 degrees a is 0 and b is 2, giving 2. The y scale is not considered.
                scale = std::hypot(t.a, t.b);
            } else {
                origin = getPosition();
                scale = getScaleX();
            }
            while (s.emitCounter >= 1 && s.particles.size() < maxCount) {
                s.emitCounter -= 1;
                State::Particle p;
                p.scale = scale;
                p.pos =
                    origin +
                    Vec2(vary(0, d.sourcePositionVar.x), vary(0, d.sourcePositionVar.y)) * scale;
                // Only the scale of the node reaches the velocity, not its rotation: 90 degrees
                // points along +y of the particle's space however the node is turned.
                const float angle = vary(d.angle, d.angleVar) * std::numbers::pi_v<float> / 180.0f;
                const float speed = vary(d.speed, d.speedVar) * scale;
                p.vel = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
                // A variance larger than the life can give zero or less, as in 1 - 2 = -1. The
                // floor keeps totalLife above 0, which draw() divides by.
                p.totalLife = p.life = std::max(vary(d.life, d.lifeVar), 0.001f);
                p.startSize = std::max(vary(startSize_, startSizeVar_), 0.0f);
                // A negative end size takes over this particle's varied start size, so it keeps
                // one size all its life.
                p.endSize =
                    endSize_ < 0 ? p.startSize : std::max(vary(endSize_, endSizeVar_), 0.0f);
                p.startColor = vary(d.startColor, d.startColorVar);
                p.endColor = vary(d.endColor, d.endColorVar);
                s.particles.push_back(p);
            }
        }
        // A full system does not save up births for later.
        if (s.particles.size() >= maxCount) s.emitCounter = 0;
    }

    // Tested after the emission, so the update that reaches the duration still gives its births,
    // and a duration of 0 emits for one update. A negative duration never ends by itself.
    if (duration_ >= 0 && s.elapsed >= duration_) stopSystem();
}

// The transform passed in is left unused: particles are not in the node's own space, so the method
// finds the right transform itself.
void ParticleSystem::draw(Renderer& r, const Transform&, uint8_t opacity) {
    State& s = *state_;
    if (s.particles.empty()) return;

    // Free particles are in the world already; relative ones go through the parent.
    Transform t;
    if (positionType_ == PositionType::Relative && getParent())
        t = getParent()->nodeToWorldTransform();

    if (s.texture) r.prepareTexture(s.texture.get());
    s.vertices.clear();
    s.indices.clear();
    const float u0 = s.uv.origin.x, u1 = s.uv.origin.x + s.uv.size.width;
    const float v0 = s.uv.origin.y, v1 = s.uv.origin.y + s.uv.size.height;  // v0: top
    const float alpha = opacity / 255.0f;
    // The node's colour tints every particle, as it tints a sprite.
    const float tr = getColor().r / 255.0f, tg = getColor().g / 255.0f, tb = getColor().b / 255.0f;
    for (const State::Particle& p : s.particles) {
        const float k = 1.0f - p.life / p.totalLife;  // 0 at birth, 1 at death
        // Half the side of the quad. From size 16 to 0 at half its life with scale 2: 8 * 2 * 0.5
        // = 8, so the quad is 16 across.
        const float h = (p.startSize + (p.endSize - p.startSize) * k) * p.scale * 0.5f;
        const ColorF c{p.startColor.r + (p.endColor.r - p.startColor.r) * k,
                       p.startColor.g + (p.endColor.g - p.startColor.g) * k,
                       p.startColor.b + (p.endColor.b - p.startColor.b) * k,
                       (p.startColor.a + (p.endColor.a - p.startColor.a) * k) * alpha};
        // The node's colour tints red, green and blue, while its opacity goes into the alpha
        // alone.
        const Color4B col{toByte(c.r * tr), toByte(c.g * tg), toByte(c.b * tb), toByte(c.a)};
        // Taken before the four corners are added, so the indices point at this particle's own
        // vertices: the second particle starts at 4 and gets 4, 5, 6, 4, 6, 7.
        const int base = static_cast<int>(s.vertices.size());
        // Clockwise from the top left with y upwards. The uvs below must keep the same order, with
        // v0, the top of the picture, at the corners with +h.
        const Vec2 corners[4] = {{p.pos.x - h, p.pos.y + h},
                                 {p.pos.x + h, p.pos.y + h},
                                 {p.pos.x + h, p.pos.y - h},
                                 {p.pos.x - h, p.pos.y - h}};
        const Vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        for (int i = 0; i < 4; ++i) {
            const Vec2& q = corners[i];
            s.vertices.push_back(
                {Vec2(t.a * q.x + t.c * q.y + t.tx, t.b * q.x + t.d * q.y + t.ty), uvs[i], col});
        }
        for (int i : {0, 1, 2, 0, 2, 3}) s.indices.push_back(base + i);
    }
    // The whole system goes out in one call, so its particles share one texture and one blend
    // mode. Without a texture the pointer is null and plain quads are drawn.
    r.drawGeometry(s.texture.get(), s.vertices, s.indices, s.def.additive);
}

}  // namespace engine
