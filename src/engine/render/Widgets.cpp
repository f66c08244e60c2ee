/*
 * Draws the user interface nodes (text labels, buttons, picture views, panels and plain colour
 * layers) and tells whether a point touches a button or a panel. Label works in two stages:
 * setters lay the text out at its design size, which fixes the content size, and draw rasterises
 * those lines at the current output scale when its cached picture is out of date. The other
 * widgets find their pictures through the shared caches and stretch them over their content size
 * at each draw. Button also turns touch events into its pressed state and a callback.
 */
#include "engine/render/Widgets.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Scene.h"
#include "engine/core/Texts.h"
#include "engine/core/Utf8.h"
#include "engine/core/internal/SdlHandles.h"
#include "engine/render/FontCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLines.h"

namespace engine {

namespace {

// The node itself counts too: one hidden node anywhere up the chain hides everything below it.
bool visibleWithAncestors(const Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The point is first brought into the node's own coordinates, where the test is a plain rectangle
// with its edges included. A node without area is never hit.
bool insideOwnRect(const Node* n, const Vec2& world) {
    const Size& s = n->getContentSize();
    if (s.width <= 0.0f || s.height <= 0.0f) return false;
    const Vec2 p = n->convertToNodeSpace(world);
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= s.width && p.y <= s.height;
}

// Fractions are cut off: 255 at 0.55 gives 140. The factor must stay between 0 and 1 for the
// result to fit in a byte.
Color3B scaled(const Color3B& c, float f) {
    return {uint8_t(float(c.r) * f), uint8_t(float(c.g) * f), uint8_t(float(c.b) * f)};
}

// Plist names a frame already registered from an atlas; any other type is a picture file, used
// whole. On failure `out` is left as it was, which loadTextureNormal relies on. The frame filled
// in holds its own reference, so the texture outlives a clearing of the cache.
bool pictureFor(const std::string& name, TextureResType type, SpriteFrame& out) {
    if (type == TextureResType::Plist) {
        const SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(name);
        if (!f || !f->texture) return false;
        out = *f;
        return true;
    }
    Texture* t = TextureCache::instance().addImage(name);
    if (!t) return false;
    out = SpriteFrame{t, Rect(0, 0, float(t->width()), float(t->height()))};
    return true;
}

// Pixel width of one line in a font.
int lineWidth(TTF_Font* font, const std::string& line) {
    int w = 0, h = 0;
    // An empty line, or one the font library fails to measure, counts as zero wide.
    if (line.empty() || TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Splits at '\n', then wraps each paragraph to `maxWidth` pixels (0: no wrapping) where the
// texts' language may break a line; a piece wider than the limit keeps a line of its own.
std::vector<std::string> layOutLines(TTF_Font* font, const std::string& text, float maxWidth) {
    return breakLines(
        text, maxWidth, [font](const std::string& line) { return float(lineWidth(font, line)); },
        Texts::instance().language());
}

// Output pixels per design point, as the renderer maps them now.
float frameScale() {
    // A scale that is not positive counts as 1. The limits bound the raster size: a 28 point font
    // is rasterised at 7 to 112.
    const float s = outputPixelsPerPoint();
    return std::clamp(s > 0.0f ? s : 1.0f, 0.25f, 4.0f);
}

}  // namespace

// -- Label -------------------------------------------------------------------------------

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

Label::~Label() = default;

// The fields are set directly so that the layout runs once. The result is never null: with no font
// or no text it is a label of size zero that draws nothing. It is autoreleased, so the caller must
// add it to a parent or retain it.
Label* Label::create(const std::string& text, const std::string& font, float fontSize) {
    auto* l = new Label();
    l->text_ = text;
    l->font_ = font;
    l->fontSize_ = fontSize;
    l->relayout();
    l->autorelease();
    return l;
}

// Setting the same text again costs no layout and no new raster, so this can be called every
// frame.
void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFont(const std::string& font) {
    if (font == font_) return;
    font_ = font;
    relayout();
}

void Label::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    relayout();
}

// Alignment moves lines inside the same box, so only the picture is out of date, not the breaks or
// the size.
void Label::setAlignment(TextAlign a) {
    if (a == align_) return;
    align_ = a;
    cacheDirty_ = true;
}

// Zero or less turns wrapping off; only the newlines in the text then break it.
void Label::setMaxLineWidth(float w) {
    if (w == maxLineWidth_) return;
    maxLineWidth_ = w;
    relayout();
}

// The width is in design points, and a negative one counts as none. The layout runs again because
// the outline is part of the content size.
void Label::setOutline(const Color4B& color, int width) {
    outline_ = color;
    outlineWidth_ = std::max(0, width);
    relayout();
}

// Replaces each character the font has no glyph for with '?'. Without a font the cleaned text
// comes back whole. The text is cleaned first, and decode then gives each character's length in
// bytes, so multibyte characters are copied or replaced as a unit.
std::string Label::drawable(const std::string& text, const std::string& font) {
    const std::string clean = utf8::clean(text, SIZE_MAX);
    TTF_Font* f = FontCache::instance().font(font, 24);
    if (!f) return clean;
    std::string out;
    for (size_t i = 0; i < clean.size();) {
        uint32_t cp = 0;
        const size_t n = utf8::decode(clean, i, cp);
        if (cp == ' ' || TTF_GlyphIsProvided32(f, cp))
            out.append(clean, i, n);
        else
            out += '?';
        i += n;
    }
    return out;
}

// Measures at the design size: the content size never depends on the frame.
void Label::relayout() {
    cacheDirty_ = true;
    lines_.clear();
    TTF_Font* font = FontCache::instance().font(font_, int(std::lround(fontSize_)));
    // With no lines and no size, draw returns at once.
    if (!font || text_.empty()) {
        setContentSize({0, 0});
        return;
    }
    lines_ = layOutLines(font, text_, maxLineWidth_);
    int w = 0;
    for (const auto& l : lines_) w = std::max(w, lineWidth(font, l));
    // The first line takes the font's full height and each further one a line skip: height 30 and
    // skip 32 make 94 for three lines. breakLines returns at least one line, so the subtraction
    // cannot wrap below zero.
    const int h = TTF_FontHeight(font) + int(lines_.size() - 1) * TTF_FontLineSkip(font);
    // The outline adds its width on both sides: a width of 2 makes the label 4 larger each way.
    const float o = 2.0f * float(outlineWidth_);
    setContentSize({float(w) + o, float(h) + o});
}

namespace {

// The text drawn over its outline: the same text stroked `o` pixels wide in the outline
// colour by the font library (`stroke` is the label's font with TTF_SetFontOutline o), on a
// picture `o` pixels larger on every side. Empty when SDL cannot make the picture.
SurfacePtr withOutline(TTF_Font* stroke, const std::string& joined, SDL_Surface* text, int o,
                       const Color4B& colour) {
    const SurfacePtr ring(
        stroke ? TTF_RenderUTF8_Blended_Wrapped(stroke, joined.c_str(),
                                                {colour.r, colour.g, colour.b, colour.a}, 0)
               : nullptr);
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, text->w + 2 * o, text->h + 2 * o, 32,
                                                  SDL_PIXELFORMAT_ARGB8888));
    if (ring && out) {
        // Starts fully transparent, so that only the ring and the text show.
        SDL_FillRect(out.get(), nullptr, 0);
        SDL_SetSurfaceBlendMode(ring.get(), SDL_BLENDMODE_BLEND);
        // The ring already includes its margin and goes in the corner; the text is shifted by `o`
        // both ways to sit centred in it. The ring must be drawn first, so that the soft edges of
        // the text blend into the outline colour.
        SDL_Rect corner{0, 0, 0, 0};
        SDL_BlitSurface(ring.get(), nullptr, out.get(), &corner);
        SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_BLEND);
        SDL_Rect at{o, o, 0, 0};
        SDL_BlitSurface(text, nullptr, out.get(), &at);
    }
    return out;
}

}  // namespace

// Rasterises the laid out lines at `rasterScale` output pixels per design point. The state that
// draw compares is recorded before anything can fail, so a failed attempt leaves no picture and is
// not repeated each frame; it is tried again when the text, scale or colour changes.
void Label::rebuildTexture(float rasterScale) {
    cache_ = RefPtr<Texture>();
    cacheDirty_ = false;
    cacheScale_ = rasterScale;
    cacheColor_ = getColor();
    if (lines_.empty()) return;
    // Only the glyph size follows the scale (28 at 1.5 gives 42). The breaks found at design size
    // are kept, so a label never rewraps when the window is resized.
    TTF_Font* font = FontCache::instance().font(font_, int(std::lround(fontSize_ * rasterScale)));
    if (!font) return;

    std::string joined;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) joined += '\n';
        // An empty line is sent as one space: "a", "", "b" become "a\n \nb".
        joined += lines_[i].empty() ? " " : lines_[i];
    }
    const int wrappedAlign = align_ == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                             : align_ == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                          : TTF_WRAPPED_ALIGN_CENTER;
    // Alignment is a setting of the font itself, and the font comes from a shared cache, so it is
    // set before each rendering rather than assumed.
    TTF_SetFontWrappedAlign(font, wrappedAlign);
    const Color3B c = getColor();
    // A wrap length of 0 breaks at newlines only, which keeps the layout's own breaks. The colour
    // goes into the pixels here, at full alpha, since opacity is applied when drawing.
    SurfacePtr text(TTF_RenderUTF8_Blended_Wrapped(font, joined.c_str(), {c.r, c.g, c.b, 255}, 0));
    if (!text) return;
    // The outline scales with the text but never vanishes: a width of 1 at scale 0.25 rounds to 0
    // and is raised to 1.
    const int o =
        outlineWidth_ > 0 ? std::max(1, int(std::lround(float(outlineWidth_) * rasterScale))) : 0;
    SurfacePtr out;
    if (o > 0 && outline_.a > 0) {
        TTF_Font* stroke =
            FontCache::instance().font(font_, int(std::lround(fontSize_ * rasterScale)), o);
        // The stroked font is a separate font with its own alignment; it must match, or the
        // outline of a shorter line would not lie behind its text.
        if (stroke) TTF_SetFontWrappedAlign(stroke, wrappedAlign);
        out = withOutline(stroke, joined, text.get(), o, outline_);
    } else if (text->format->format != SDL_PIXELFORMAT_ARGB8888) {
        out.reset(SDL_ConvertSurfaceFormat(text.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    } else {
        out = std::move(text);
    }
    if (!out) return;
    cache_ = RefPtr<Texture>::adopt(new Texture("label:" + text_, std::move(out)));
}

void Label::draw(Renderer& r, const Transform& world, uint8_t opacity) {
    if (lines_.empty()) return;
    const float s = frameScale();
    const Size& size = getContentSize();
    // A colour change means a new raster, so animating the colour is costly, while fading the
    // opacity is not. When the work is put off, the label draws nothing this frame and stays out
    // of date, so the next draw tries again.
    if (cacheDirty_ || s != cacheScale_ || !(getColor() == cacheColor_)) {
        // Text nobody sees yet waits (a popup's panel off the frame before it slides in),
        // and a scene got ready ahead rasterises its labels as far as the frame's share
        // allows.
        if (r.isOffFrame(Rect(0, 0, size.width, size.height), world) || !r.mayPrepareMore()) return;
        rebuildTexture(s);
    }
    if (!cache_) return;
    // The whole raster, in output pixels, is mapped onto the content size in design points. The
    // tint is white because the pixels already have the label's colour.
    r.drawTexture(cache_.get(), Rect(0, 0, float(cache_->width()), float(cache_->height())),
                  Rect(0, 0, size.width, size.height), world, Color3B::WHITE, opacity, false,
                  false);
}

// -- Button ------------------------------------------------------------------------------

namespace {
// How strongly a button under the pointer is lit (the opacity of its picture added on top).
constexpr unsigned kHoverGlow = 70;
}  // namespace

Button::Button() { setAnchorPoint({0.5f, 0.5f}); }

Button* Button::create() {
    auto* b = new Button();
    b->autorelease();
    return b;
}

Button* Button::create(const std::string& normal, TextureResType type) {
    Button* b = create();
    // A button whose picture is missing is still made, empty, as the layouts expect.
    static_cast<void>(b->loadTextureNormal(normal, type));
    return b;
}

// A size set from outside is final: pictures loaded later are stretched to it instead of resizing
// the button. The title is centred again here because its position is absolute.
void Button::setContentSize(const Size& s) {
    customSize_ = true;
    Node::setContentSize(s);
    if (title_) title_->setPosition(s.width / 2, s.height / 2);
}

// Calls Node's setContentSize, not the button's own, which would mark the size as custom and stop
// later pictures from fitting.
void Button::fitToPicture() {
    if (customSize_ || !hasNormal_) return;
    Node::setContentSize(normal_.rect.size);
    if (title_) title_->setPosition(normal_.rect.size.width / 2, normal_.rect.size.height / 2);
}

// When the picture is absent, the former one and its size stay.
bool Button::loadTextureNormal(const std::string& name, TextureResType type) {
    if (!pictureFor(name, type, normal_)) return false;
    hasNormal_ = true;
    fitToPicture();
    return true;
}

// Unlike the normal picture, a failed load here drops the former one, and draw goes back to
// darkening the normal picture. The button's size does not follow this picture.
bool Button::loadTexturePressed(const std::string& name, TextureResType type) {
    hasPressed_ = pictureFor(name, type, pressedImg_);
    return hasPressed_;
}

bool Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    hasDisabled_ = pictureFor(name, type, disabled_);
    return hasDisabled_;
}

// The title label is made on first use, centred, and added above the button's own drawing as a
// child. Later calls only change its text, so a font or size given to it meanwhile is kept.
void Button::setTitleText(const std::string& text) {
    if (!title_) {
        title_ = Label::create(text, "", 28.0f);
        title_->setName("title");
        const Size& s = getContentSize();
        title_->setPosition(s.width / 2, s.height / 2);
        addChild(title_, 1);
    } else {
        title_->setString(text);
    }
}

std::string Button::getTitleText() const { return title_ ? title_->getString() : std::string(); }

void Button::draw(Renderer& r, const Transform& world, uint8_t opacity) {
    const Size& size = getContentSize();
    const SpriteFrame* img = hasNormal_ ? &normal_ : nullptr;
    Color3B tint = getColor();
    // Not being bright comes before being pressed. That state is darkened to 55% even with a
    // picture of its own, whereas a pressed picture is shown undimmed and only its absence darkens
    // the normal one to 80%.
    if (!bright_) {
        if (hasDisabled_) img = &disabled_;
        tint = scaled(tint, 0.55f);
    } else if (pressed_) {
        if (hasPressed_)
            img = &pressedImg_;
        else
            tint = scaled(tint, 0.8f);
    }
    if (img && img->texture) {
        r.drawTexture(img->texture.get(), img->rect, Rect(0, 0, size.width, size.height), world,
                      tint, opacity, false, false);
        // Under the pointer: the same picture added on top, faintly, lights it up.
        if (hovered_ && bright_ && !pressed_)
            r.drawTexture(img->texture.get(), img->rect, Rect(0, 0, size.width, size.height), world,
                          tint, uint8_t(kHoverGlow * opacity / 255u), true, false);
    }
    if (focused_) {
        // A light ring just outside the button's rectangle, edged dark so that it shows on
        // light backgrounds too.
        const float w = size.width, h = size.height;
        // Draws a frame `t` thick, starting `in` outside the rectangle. Two strips run the full
        // width, corners included, and the side strips fit between them, so no translucent area is
        // painted twice. For a width of 100, in 6 and t 3, the long strips start at -9 and are 118
        // wide.
        auto ringAt = [&](float in, float t, const Color4B& c) {
            r.drawRect(Rect(-in - t, -in - t, w + 2 * (in + t), t), world, c);
            r.drawRect(Rect(-in - t, h + in, w + 2 * (in + t), t), world, c);
            r.drawRect(Rect(-in - t, -in, t, h + 2 * in), world, c);
            r.drawRect(Rect(w + in, -in, t, h + 2 * in), world, c);
        };
        // The light ring covers 0 to 6 outside the edge and the dark one 6 to 9. Both fade with
        // the button: at opacity 128 their alphas are 117 and 100.
        ringAt(0.0f, 6.0f, Color4B{255, 236, 140, uint8_t(235u * opacity / 255u)});
        ringAt(6.0f, 3.0f, Color4B{43, 33, 80, uint8_t(200u * opacity / 255u)});
    }
}

// Only visibility and area count; whether the button is bright plays no part here.
bool Button::hitTest(const Vec2& world) const {
    return visibleWithAncestors(this) && insideOwnRect(this, world);
}

// Updates the pressed state, then tells the callback, which therefore sees the new state. Sliding
// off the button releases it and sliding back presses it again. A release outside is reported as
// Canceled, so Ended means a completed press. The callback comes last because the button may be
// gone once it returns.
void Button::dispatchTouch(TouchEventType type, bool inside) {
    switch (type) {
        case TouchEventType::Began:
            pressed_ = true;
            break;
        case TouchEventType::Moved:
            pressed_ = inside;
            break;
        case TouchEventType::Ended:
            pressed_ = false;
            if (!inside) type = TouchEventType::Canceled;
            break;
        case TouchEventType::Canceled:
            pressed_ = false;
            break;
    }
    // A copy: the callback may replace itself (or remove the button) while it runs.
    if (Callback cb = callback_) cb(this, type);
}

// -- ImageView ---------------------------------------------------------------------------

ImageView* ImageView::create(const std::string& name, TextureResType type) {
    auto* v = new ImageView();
    SpriteFrame f;
    if (!pictureFor(name, type, f) || !v->initWithSpriteFrame(f)) {
        // Deleted directly because it has not been autoreleased yet; doing both would free it
        // twice.
        delete v;
        return nullptr;
    }
    v->autorelease();
    return v;
}

void ImageView::setContentSize(const Size& s) { Node::setContentSize(s); }

// The picture's rectangle is stretched to the content size, which may differ from the rectangle's
// own size.
void ImageView::draw(Renderer& r, const Transform& world, uint8_t opacity) {
    Texture* t = getTexture();
    if (!t) return;
    const Size& size = getContentSize();
    r.drawTexture(t, getTextureRect(), Rect(0, 0, size.width, size.height), world, getColor(),
                  opacity, false, false);
}

// -- Panel -------------------------------------------------------------------------------

Panel* Panel::create() {
    auto* p = new Panel();
    p->autorelease();
    return p;
}

// A failed load also hides the picture shown before.
bool Panel::setBackgroundImage(const std::string& name, TextureResType type) {
    hasImage_ = pictureFor(name, type, image_);
    return hasImage_;
}

void Panel::draw(Renderer& r, const Transform& world, uint8_t opacity) {
    const Size& size = getContentSize();
    const Rect all(0, 0, size.width, size.height);
    // The colour lies under the picture, and its alpha is multiplied by the opacity: 128 with
    // opacity 128 gives 64.
    if (hasBg_ && bg_.a > 0)
        r.drawRect(all, world, {bg_.r, bg_.g, bg_.b, uint8_t(unsigned(bg_.a) * opacity / 255u)});
    if (hasImage_ && image_.texture)
        r.drawTexture(image_.texture.get(), image_.rect, all, world, getColor(), opacity, false,
                      false);
}

// Follows the same rule as Button, so a panel needs a content size to be hit.
bool Panel::hitTest(const Vec2& world) const {
    return visibleWithAncestors(this) && insideOwnRect(this, world);
}

// -- LayerColor --------------------------------------------------------------------------

void LayerColor::draw(Renderer& r, const Transform& world, uint8_t opacity) {
    const Size& size = getContentSize();
    const Color3B& c = getColor();
    // The layer has no alpha of its own: the opacity passed in is the alpha of the fill.
    r.drawRect(Rect(0, 0, size.width, size.height), world, {c.r, c.g, c.b, opacity});
}

}  // namespace engine
