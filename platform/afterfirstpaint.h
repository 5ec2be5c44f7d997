#pragma once

#include <QObject>

#include <functional>

// Calls `then` once, a moment after the first paint of any widget that
// follows its making (in the game, the window's first frame), so that work
// begun there does not hold up that frame on its way to the screen. Made
// off the application's thread, or with no application, it never calls.
class AfterFirstPaint final : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> then);

    // Time for the rest of the frame to be painted, sent and shown.
    static constexpr int kMomentMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> then_;
};
