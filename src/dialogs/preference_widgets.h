#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QString>

// Small makers shared by the tabs of the preferences.
namespace kavio::qt::preference {

inline QCheckBox* CheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A label whose mnemonic moves the focus to `buddy`.
inline QLabel* Buddy(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace kavio::qt::preference
