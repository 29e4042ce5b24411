/*
 * Shows the API settings: whether the API is served, its port, whether other computers may
 * connect, and the address pattern for them. Load copies the settings into the controls and sets
 * which ones are enabled. Store copies them back, and PortMissing lets the caller refuse OK while
 * the API is on without a port.
 */
#include "dialogs/preference_api_tab.h"

#include "dialogs/preference_widgets.h"
#include "qt/text_codec.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kavio::qt {

using preference::Buddy;
using preference::CheckBox;

TPreferenceApiTab::TPreferenceApiTab(QWidget* parent) : QWidget(parent)
{
    AcceptAPI = CheckBox("AcceptAPI", QStringLiteral("Kavio APIを受信する(&A)"), this);
    APIPortNumber = new QSpinBox(this);
    APIPortNumber->setObjectName(QStringLiteral("APIPortNumber"));
    // 0 stands for a port the file named wrongly; OK asks for a real one while the API is on.
    APIPortNumber->setRange(settings::kInvalidPortNumber, settings::kMaxPortNumber);
    // The text is shown in place of the range's minimum value.
    APIPortNumber->setSpecialValueText(QStringLiteral("(未設定)"));
    // The port reads as plain digits, without the locale's thousands separator.
    APIPortNumber->setGroupSeparatorShown(false);
    AcceptOther = CheckBox("AcceptOther", QStringLiteral("localhost(自分のコンピュータ)以外からのAPIを受信する(&C)"), this);
    LeaveIPAddress = new QLineEdit(this);
    LeaveIPAddress->setObjectName(QStringLiteral("LeaveIPAddress"));
    // Reacts to user clicks only. setChecked in Load emits no clicked, so Load calls
    // UpdateControls itself.
    connect(AcceptAPI, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(AcceptOther, &QCheckBox::clicked, this, [this] { UpdateControls(); });

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(Buddy(QStringLiteral("ポート番号(&P)"), APIPortNumber, this));
    portRow->addWidget(APIPortNumber);
    portRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AcceptAPI);
    layout->addLayout(portRow);
    layout->addWidget(AcceptOther);
    layout->addWidget(Buddy(QStringLiteral("受信するコンピュータのIPアドレス(ワイルドカード使用可)(&I)"), LeaveIPAddress, this));
    layout->addWidget(LeaveIPAddress);
    layout->addStretch(1);
}

void TPreferenceApiTab::Load(const TAppSettings& s)
{
    AcceptAPI->setChecked(s.AcceptAPI);
    // A port outside the range is clamped by the spin box.
    APIPortNumber->setValue(s.PortNumber);
    AcceptOther->setChecked(s.AcceptOther);
    LeaveIPAddress->setText(FromCp(s.LeaveIPAddress));
    UpdateControls();
}

void TPreferenceApiTab::Store(TAppSettings& s) const
{
    s.AcceptAPI = AcceptAPI->isChecked();
    s.PortNumber = APIPortNumber->value();
    s.AcceptOther = AcceptOther->isChecked();
    s.LeaveIPAddress = ToCp(LeaveIPAddress->text());
}

bool TPreferenceApiTab::PortMissing() const
{
    // With the API off, an unset port is allowed.
    return AcceptAPI->isChecked() && APIPortNumber->value() == settings::kInvalidPortNumber;
}

void TPreferenceApiTab::UpdateControls()
{
    const bool api = AcceptAPI->isChecked();
    APIPortNumber->setEnabled(api);
    AcceptOther->setEnabled(api);
    // The address pattern is editable only when the API is on and other computers are accepted.
    LeaveIPAddress->setEnabled(api && AcceptOther->isChecked());
}

}  // namespace kavio::qt
