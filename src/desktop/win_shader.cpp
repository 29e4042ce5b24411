/*
 * Rolls a top-level window up to MinSize and back to OpenSize in one dimension. Every trigger
 * (application state, window activation, caption double click, SetShade) goes through ApplyShade,
 * which records the open size, emits shadeChanged and calls ResizeTo. ResizeTo lifts the window's
 * limits and either finishes at once or lets the timer feed AnimationStep until FinishResize pins
 * or restores them. The event filter on the form holds the shaded size and keeps OpenSize current.
 */
#include "desktop/win_shader.h"

#include "base/error.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace kavio::qt {
namespace {

constexpr int kAnimationSteps = 5;
constexpr int kAnimationInterval = 15;  // ms between two steps

QWidget* RequireWindow(QWidget* form)
{
    if (!form || !form->isWindow())
        throw EKavioError("このコンポーネントをTForm以外の場所に、設置することはできません");
    return form;
}

}  // namespace

TWinShader::TWinShader(QWidget* form) : QObject(RequireWindow(form)), m_form(form)
{
    // OpenSize starts as the window's size at construction, before any resize event has arrived.
    m_openSize = CurrentSize();
    m_animationTimer.setInterval(kAnimationInterval);
    connect(&m_animationTimer, &QTimer::timeout, this, [this] { AnimationStep(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // In stActivateApp the window shades whenever the application is anything but
                // active, including hidden or suspended.
                if (m_enabled && m_type == TShadeType::stActivateApp)
                    ApplyShade(state != Qt::ApplicationActive);
            });
    m_form->installEventFilter(this);
}

void TWinShader::SetAutoUpdate(bool on)
{
    m_autoUpdate = on;
    if (on)
        RecordOpenSize();
}

void TWinShader::SetDirection(TShadeDir direction)
{
    if (direction == m_direction)
        return;
    const bool shaded = m_shade;
    // The change happens at once, so the open size is read from the finished window.
    const bool animation = m_animation;
    m_animation = false;
    ApplyShade(false);
    m_direction = direction;
    RecordOpenSize();
    // Re-shading uses the new dimension, so its limits are saved afresh by ResizeTo.
    ApplyShade(shaded);
    m_animation = animation;
}

void TWinShader::SetShade(bool shade)
{
    if (m_type == TShadeType::stManual)
        ApplyShade(shade);
}

void TWinShader::SetCaption(QWidget* caption)
{
    if (m_caption)
        m_caption->removeEventFilter(this);
    m_caption = caption;
    if (caption)
        caption->installEventFilter(this);
}

QList<int> TWinShader::AnimationSteps(int from, int to)
{
    // Example: 300 to 20 gives a step of -56 and sizes 244, 188, 132, 76, 20. 20 to 303 gives a
    // step of 56 and stops at 300; FinishResize then sets 303.
    const int step = (to - from) / kAnimationSteps;
    QList<int> steps;
    for (int i = 1; i <= kAnimationSteps; ++i)
        steps.append(from + step * i);
    return steps;
}

void TWinShader::ApplyShade(bool shade)
{
    // Unchanged or disabled requests return here, so shadeChanged fires only on a real change.
    if (!m_enabled || shade == m_shade)
        return;
    // The size the window has now is the one to come back to, whether or not the window system
    // has reported it yet.
    if (shade)
        RecordOpenSize();
    m_shade = shade;
    emit shadeChanged(shade);
    ResizeTo(shade ? m_minSize : m_openSize);
}

// The window's own limits are put aside for the way down (and up), so that every step fits;
// the shaded size is fixed once the strip is reached, and the limits come back once the window
// is open again.
void TWinShader::ResizeTo(int size)
{
    m_animationTimer.stop();
    m_animating = false;
    const bool height = m_direction == TShadeDir::sdHeight;
    // Limits are saved once per shade cycle. A reversal mid-animation keeps the window's own
    // limits instead of the temporary ones set below.
    if (!m_limitsSaved) {
        m_savedMin = height ? m_form->minimumHeight() : m_form->minimumWidth();
        m_savedMax = height ? m_form->maximumHeight() : m_form->maximumWidth();
        m_limitsSaved = true;
    }
    if (height) {
        m_form->setMinimumHeight(0);
        // The maximum goes back to the saved one, undoing the fixed MinSize a shaded window had.
        m_form->setMaximumHeight(m_savedMax);
    } else {
        m_form->setMinimumWidth(0);
        m_form->setMaximumWidth(m_savedMax);
    }
    // The default MinSize of -1 yields a target of 0.
    m_target = std::max(0, size);
    if (!m_animation) {
        FinishResize();
        return;
    }
    m_steps = AnimationSteps(CurrentSize(), m_target);
    m_animating = true;
    m_animationTimer.start();
}

void TWinShader::AnimationStep()
{
    // The tick after the fifth step finishes, so an animation takes six ticks, about 90 ms.
    if (m_steps.isEmpty()) {
        FinishResize();
        return;
    }
    SetCurrentSize(m_steps.takeFirst());
    m_form->repaint();
}

void TWinShader::FinishResize()
{
    m_animationTimer.stop();
    m_animating = false;
    const bool height = m_direction == TShadeDir::sdHeight;
    if (m_shade) {
        if (height) {
            m_form->setMinimumHeight(m_target);
            m_form->setMaximumHeight(m_target);
        } else {
            m_form->setMinimumWidth(m_target);
            m_form->setMaximumWidth(m_target);
        }
        SetCurrentSize(m_target);
        return;
    }
    if (height) {
        // With the limits given back, m_limitsSaved is cleared below so the next shade reads them
        // anew.
        m_form->setMaximumHeight(m_savedMax);
        m_form->setMinimumHeight(m_savedMin);
    } else {
        m_form->setMaximumWidth(m_savedMax);
        m_form->setMinimumWidth(m_savedMin);
    }
    m_limitsSaved = false;
    SetCurrentSize(m_target);
}

void TWinShader::RecordOpenSize()
{
    // Maximised, minimised, full-screen or intermediate animation sizes never become OpenSize.
    if (!m_shade && !m_animating && NormalWindowState())
        m_openSize = CurrentSize();
}

void TWinShader::HoldShadedSize()
{
    const int shaded = std::max(0, m_minSize);
    if (CurrentSize() != shaded)
        SetCurrentSize(shaded);
}

int TWinShader::CurrentSize() const
{
    return m_direction == TShadeDir::sdHeight ? m_form->height() : m_form->width();
}

void TWinShader::SetCurrentSize(int size)
{
    if (m_direction == TShadeDir::sdHeight)
        m_form->resize(m_form->width(), size);
    else
        m_form->resize(size, m_form->height());
}

bool TWinShader::NormalWindowState() const
{
    return !(m_form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

bool TWinShader::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is swallowed only when it toggles the shade; otherwise it reaches the
    // caption.
    if (watched == m_caption && event->type() == QEvent::MouseButtonDblClick) {
        if (m_enabled && m_type == TShadeType::stBarClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ApplyShade(!m_shade);
            return true;
        }
        return false;
    }
    if (watched != m_form)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        // A resize arriving while shaded and idle is put back. Animation steps pass, and an open
        // window's size becomes OpenSize under AutoUpdate.
        if (m_shade && !m_animating)
            HoldShadedSize();
        else if (m_autoUpdate)
            RecordOpenSize();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (m_enabled && m_type == TShadeType::stActivate)
            ApplyShade(event->type() == QEvent::WindowDeactivate);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kavio::qt
