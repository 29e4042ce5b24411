#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace kavio::qt {

// What shades the window by itself: the program losing or gaining the activation, the window
// losing or gaining it, a double click on the caption, or nothing (the owner sets Shade).
enum class TShadeType { stActivateApp, stActivate, stBarClick, stManual };
// The dimension that is rolled up.
enum class TShadeDir { sdHeight, sdWidth };

// Window shade: rolls a window up to a thin strip (MinSize pixels high, or wide) and back down
// to the size it had (OpenSize).
//
// While the window is shaded its size in the shaded dimension is held at MinSize: its minimum
// and maximum are both MinSize, so neither the window manager's grips nor the program's own
// moves can change it, and a size that arrives anyway is put back. The minimum and maximum the
// window had are given back when the shade is released. While it is open and in its normal
// state (not maximised or minimised by the window system), OpenSize follows its size when
// AutoUpdate is on.
//
// shadeChanged(shade) is emitted on every change of Shade, before the window is resized, so the
// owner can hide or show what does not fit into the strip first.
class TWinShader : public QObject {
    Q_OBJECT
public:
    // `form` must be a window (a top-level widget); it becomes the parent. Anything else throws
    // EKavioError "このコンポーネントをTForm以外の場所に、設置することはできません".
    explicit TWinShader(QWidget* form);

    QWidget* Form() const { return m_form; }

    bool ShadeEnabled() const { return m_enabled; }
    void SetShadeEnabled(bool enabled) { m_enabled = enabled; }
    int MinSize() const { return m_minSize; }
    void SetMinSize(int pixels) { m_minSize = pixels; }
    int OpenSize() const { return m_openSize; }
    void SetOpenSize(int pixels) { m_openSize = pixels; }
    bool AutoUpdate() const { return m_autoUpdate; }
    // Switching it on takes the window's present size as OpenSize (when open).
    void SetAutoUpdate(bool on);
    // Rolling up and down in five steps, about 15 ms apart.
    bool Animation() const { return m_animation; }
    void SetAnimation(bool on) { m_animation = on; }
    bool Animating() const { return m_animating; }
    TShadeType ShadeType() const { return m_type; }
    void SetShadeType(TShadeType type) { m_type = type; }
    TShadeDir Direction() const { return m_direction; }
    // The window is unrolled, the new dimension's size taken as OpenSize, then it is rolled up
    // again if it was.
    void SetDirection(TShadeDir direction);

    bool Shade() const { return m_shade; }
    // Only in stManual; in the other types the triggers decide.
    void SetShade(bool shade);

    // The widget that stands for the window's caption: in stBarClick a double click on it
    // toggles the shade and goes no further. None by default.
    void SetCaption(QWidget* caption);

    // The five sizes an animation from `from` to `to` passes through: each step a fifth of the
    // distance, truncated toward zero, so the last one can stop up to 4 pixels short (the exact
    // size is set after them).
    static QList<int> AnimationSteps(int from, int to);

signals:
    void shadeChanged(bool shade);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyShade(bool shade);
    void ResizeTo(int size);
    void AnimationStep();
    void FinishResize();
    void RecordOpenSize();
    void HoldShadedSize();
    int CurrentSize() const;
    void SetCurrentSize(int size);
    bool NormalWindowState() const;

    QWidget* m_form;
    QPointer<QWidget> m_caption;
    bool m_enabled = true;
    int m_minSize = -1;
    int m_openSize = 0;
    bool m_autoUpdate = true;
    bool m_animation = false;
    TShadeType m_type = TShadeType::stManual;
    TShadeDir m_direction = TShadeDir::sdHeight;
    bool m_shade = false;

    // The window's own limits in the shaded dimension, put aside while shaded.
    int m_savedMin = 0;
    int m_savedMax = 0;
    bool m_limitsSaved = false;

    bool m_animating = false;
    QList<int> m_steps;
    int m_target = 0;
    QTimer m_animationTimer;
};

}  // namespace kavio::qt
