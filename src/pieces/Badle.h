// Badle: the paddle. A sprite with a non-dynamic box body moved by its position; three
// widths (normal, long, short) reached one step at a time, and three looks (normal,
// magnet, bullet), the latter two returning to normal by their own timer.
//
// The look timer is an action of the paddle (tag LOOK_ACTION_TAG), so it freezes with the
// paddle while the game is paused. At most one runs; a new look replaces the old one.
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

enum PaddleStatus {
    PADDLE_NORMAL = 0,
    PADDLE_LONG = 1,
    PADDLE_SHORT = 2,
};

class Badle : public ItemTemplate {
public:
    static constexpr const char* FRAME_NORMAL = FrameNames::kPaddleNormal;
    static constexpr const char* FRAME_MAGNET = FrameNames::kPaddleMagnet;
    static constexpr const char* FRAME_BULLET = FrameNames::kPaddleBullet;
    // Widths of the three steps in design points; only their ratios are used.
    static constexpr float WIDTH_LONG = 256.0f;
    static constexpr float WIDTH_NORMAL = 192.0f;
    static constexpr float WIDTH_SHORT = 126.0f;
    static constexpr float MAGNET_LOOK_SECONDS = 25.0f;
    static constexpr float BULLET_LOOK_SECONDS = 10.0f;
    static constexpr int LOOK_ACTION_TAG = -999;

    // A paddle showing `frame`, scaled by the width factor, or nullptr when the frame is
    // missing.
    static Badle* createItemSprite(const char* frame);
    ~Badle() override = default;

    virtual int getstatus() const { return status; }
    virtual void setstatus(int s) { status = s; }

    // One width step longer / shorter; nothing at the end of the range.
    void longBadle();
    void shortBadle();
    // The magnet look for 25 s / the bullet look for 10 s, replacing a running look.
    void MagnetPaddle();
    void BulletPaddle();
    // Clears both looks and shows the normal picture; the width stays.
    void normalPaddle();

    bool getIsMagnet() const { return isMagnet; }
    bool getIsBullet() const { return isBullet; }

private:
    Badle() = default;
    void showLook(const char* frame, float seconds);
    void showPicture(const char* frame);

    int status = PADDLE_NORMAL;
    bool isMagnet = false;
    bool isBullet = false;
};
