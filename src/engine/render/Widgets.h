// Widgets built by layout files: labels, buttons, images and panels.
//
// Buttons take part in touch dispatch at scene-graph priority like touch listeners: a
// touch that begins inside an enabled, visible button (all ancestors visible) is claimed
// and swallowed by it. Its callback hears Began, Moved, Ended (only when the finger lifts
// inside the button) or Canceled (it lifts outside). A disabled button ignores touches
// and lets them pass to what lies below it. "Bright" is the look only: a dimmed button
// is drawn darker (and with its disabled image if it has one).
// A panel with swallowTouches claims every touch that begins inside it, so nothing under
// it can be touched (the dimmed full-screen backdrop of popups).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

// A line (or lines, split at '\n') of text drawn with a TTF font from the "fonts" folder.
class Label : public Node {
public:
    static Label* create(const std::string& text, const std::string& font, float fontSize);
    Label();
    ~Label() override;
    const char* typeName() const override { return "label"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFont(const std::string& font);
    const std::string& getFont() const { return font_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setAlignment(TextAlign a);
    TextAlign getAlignment() const { return align_; }
    // Wraps lines at this width in design points (0: no wrapping).
    void setMaxLineWidth(float w);
    // A dark outline helps text over busy art; 0 is none.
    void setOutline(const Color4B& color, int width);

    float getMaxLineWidth() const { return maxLineWidth_; }
    int getOutlineWidth() const { return outlineWidth_; }
    // The lines as laid out (after '\n' splits and wrapping).
    const std::vector<std::string>& getLines() const { return lines_; }

    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;

    // `text` fit to be drawn with `font`: invalid bytes and hidden characters (controls,
    // direction marks) left out, and each character the font has no glyph for shown as
    // '?' (names typed by players or sent by others may hold any script). Without a
    // usable font, only the first part is done.
    static std::string drawable(const std::string& text, const std::string& font);

private:
    void relayout();
    void rebuildTexture(float rasterScale);
    std::string text_, font_;
    float fontSize_ = 24.0f;
    TextAlign align_ = TextAlign::Center;
    float maxLineWidth_ = 0.0f;
    Color4B outline_{0, 0, 0, 0};
    int outlineWidth_ = 0;
    std::vector<std::string> lines_;
    // The rendered text at `cacheScale_` frame pixels per design point, rebuilt when the
    // text, font, alignment, colour or the frame's scale change.
    RefPtr<Texture> cache_;
    bool cacheDirty_ = true;
    float cacheScale_ = 0.0f;
    Color3B cacheColor_;
};

// Where a widget's picture comes from.
enum class TextureResType { Local /* a picture file */, Plist /* an atlas frame */ };

class Button : public Node {
public:
    enum class TouchEventType { Began, Moved, Ended, Canceled };
    using Callback = std::function<void(Node* sender, TouchEventType type)>;

    static Button* create();
    static Button* create(const std::string& normal, TextureResType type = TextureResType::Plist);
    Button();
    const char* typeName() const override { return "button"; }

    // One callback; setting it again replaces it.
    void addTouchEventListener(Callback cb) { callback_ = std::move(cb); }

    // Loading an image sets the content size to the picture's size unless the layout gave
    // the button a size of its own (then the picture is stretched to it).
    [[nodiscard]] bool loadTextureNormal(const std::string& name,
                                         TextureResType type = TextureResType::Plist);
    [[nodiscard]] bool loadTexturePressed(const std::string& name,
                                          TextureResType type = TextureResType::Plist);
    [[nodiscard]] bool loadTextureDisabled(const std::string& name,
                                           TextureResType type = TextureResType::Plist);

    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    void setBright(bool b) { bright_ = b; }
    bool isBright() const { return bright_; }
    bool isHighlighted() const { return pressed_; }

    // An optional title drawn centred on the button.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    Label* getTitleLabel() const { return title_; }

    // Keyboard and gamepad focus on menus: drawn as a highlight ring.
    void setFocused(bool f) { focused_ = f; }
    bool isFocused() const { return focused_; }
    // The desktop's pointer is over it: drawn lit up.
    void setHovered(bool h) { hovered_ = h; }
    bool isHovered() const { return hovered_; }

    // A size given here (by a layout or code) stretches the pictures to it from then on.
    void setContentSize(const Size& s) override;

    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;

    // Engine internals: touch dispatch.
    // True when the world point lies inside the button's rectangle (after rotation and
    // scale) and the button and all its ancestors are visible. A touch is claimed only by
    // an enabled button that hits.
    bool hitTest(const Vec2& world) const;
    // Tells the button what its touch did: Began, Moved (inside: is the finger over the
    // button now), Ended (inside: lifted over it; outside becomes Canceled), Canceled.
    void dispatchTouch(TouchEventType type, bool inside);

private:
    void fitToPicture();
    SpriteFrame normal_, pressedImg_, disabled_;
    bool hasNormal_ = false, hasPressed_ = false, hasDisabled_ = false;
    bool customSize_ = false;
    bool enabled_ = true, bright_ = true, pressed_ = false, focused_ = false, hovered_ = false;
    Callback callback_;
    Label* title_ = nullptr;
};

// A picture stretched to the node's content size ("image" in layouts).
class ImageView : public Sprite {
public:
    static ImageView* create(const std::string& name, TextureResType type = TextureResType::Plist);
    const char* typeName() const override { return "image"; }
    void setContentSize(const Size& s) override;
    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;
};

// A rectangle that may be filled with a colour or a stretched picture, and may swallow
// touches that begin inside it.
class Panel : public Node {
public:
    static Panel* create();
    const char* typeName() const override { return "panel"; }
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    void setBackgroundColor(const Color4B& c) {
        bg_ = c;
        hasBg_ = true;
    }
    bool setBackgroundImage(const std::string& name, TextureResType type);
    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;

    // Engine internals: touch dispatch. True when the world point lies inside the panel's
    // rectangle and the panel and all its ancestors are visible. A touch is claimed only by
    // a panel that swallows touches and hits.
    bool hitTest(const Vec2& world) const;

private:
    bool swallow_ = false;
    bool hasBg_ = false;
    Color4B bg_{0, 0, 0, 0};
    SpriteFrame image_;
    bool hasImage_ = false;
};

}  // namespace engine
