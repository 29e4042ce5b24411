#pragma once

#include <QFileDialog>

namespace kavio::qt {

// A folder chooser that also takes the name of a folder that does not exist yet: on OK it asks
// whether to make it ("…は存在しません。作成しますか？"), makes it (one level) and only then
// closes. A folder that cannot be made is reported and the chooser stays open.
class TFolderDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TFolderDialog(QWidget* parent = nullptr, const QString& start = QString());

    // The chosen folder, or empty when the chooser was cancelled.
    static QString ChooseFolder(QWidget* parent, const QString& start);

public slots:
    void accept() override;
};

}  // namespace kavio::qt
