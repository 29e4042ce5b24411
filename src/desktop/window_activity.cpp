/*
 * Holds back changes of the application's activation from BeginMoveSize until a settle timer,
 * which EndMoveSize starts, runs out. Meanwhile StateChanged only records the state. Settle clears
 * the moving flag, reports any net change, then signals that moving ended.
 */
#include "desktop/window_activity.h"

#include <QGuiApplication>

namespace kavio::qt {

TWindowActivity::TWindowActivity(QObject* parent) : QObject(parent)
{
    m_reported = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_active = m_reported;
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleTime);
    connect(&m_settle, &QTimer::timeout, this, [this] { Settle(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { StateChanged(state); });
}

void TWindowActivity::BeginMoveSize()
{
    // A new move within the settle time cancels the pending Settle. The two moves then count as
    // one, with no movingOrSizingChanged(false) between them.
    m_settle.stop();
    if (m_moving)
        return;
    m_moving = true;
    emit movingOrSizingChanged(true);
}

void TWindowActivity::EndMoveSize()
{
    // Without a prior BeginMoveSize nothing is started.
    if (m_moving)
        m_settle.start();
}

void TWindowActivity::StateChanged(Qt::ApplicationState state)
{
    m_reported = state == Qt::ApplicationActive;
    if (!m_moving)
        Report();
}

void TWindowActivity::Report()
{
    if (m_reported == m_active)
        return;
    m_active = m_reported;
    emit activeChanged(m_active);
}

void TWindowActivity::Settle()
{
    m_moving = false;
    Report();
    emit movingOrSizingChanged(false);
}

}  // namespace kavio::qt
