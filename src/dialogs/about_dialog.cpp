#include "dialogs/about_dialog.h"

#include "config/app_settings.h"
#include "config/build_info.h"
#include "controls/labels.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kavio::qt {
namespace {

constexpr char kProductName[] = "Kavio";
// The legal notice: who holds the copyright, and the licence under which anybody may share and
// change the program (the one of QScintilla, which it links).
constexpr char kLegalCopyright[] =
    "Copyright (C) 2026 Kavio developers\n"
    "GNU 一般公衆利用許諾書 第 3 版またはそれ以降 (GPL-3.0-or-later) の\n"
    "もとで、自由に再配布・改変できます。無保証です。";
// Where the licence's whole text is.
constexpr char kLicenseAddress[] = "https://www.gnu.org/licenses/gpl-3.0.html";
// The maker's addresses; left empty, the about box shows neither.
constexpr char kMailAddress[] = "";
constexpr char kHomePage[] = "";

// Cuts at the first carriage return or line feed, so "a\r\nb" gives "a". Text with neither comes
// back whole.
QString FirstLine(const QString& text)
{
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

}  // namespace

TAboutInfo BuiltInAboutInfo()
{
    // The version is converted from kVersion's data and size, so it needs no terminating null.
    return {QString::fromUtf8(kProductName), QString::fromUtf8(kVersion.data(), qsizetype(kVersion.size())),
            QString::fromUtf8(kLegalCopyright), QString::fromUtf8(kMailAddress),
            QString::fromUtf8(kHomePage)};
}

TKavioAbout::TKavioAbout(const TAppSettings& settings, QWidget* owner, const TAboutInfo& info)
    : TKavioDialogBase(owner),
      m_productName(new QLabel(info.ProductName, this)),
      m_version(new QLabel(info.Version, this)),
      m_copyright(new QLabel(info.LegalCopyright, this)),
      m_mailCaption(new QLabel(QStringLiteral("メールアドレス:"), this)),
      m_mail(new TLinkLabel(this)),
      m_homePageCaption(new QLabel(QStringLiteral("Webページアドレス:"), this)),
      m_homePage(new TLinkLabel(this)),
      m_license(new TLinkLabel(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("バージョン情報"));
    // Uses the sub-window opacity from the settings.
    SetAlphaValue(settings.AlphaValueSubForm);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    const QIcon appIcon = QApplication::windowIcon();
    // Without an application icon the icon label is hidden, and the hidden label takes no room in
    // the top row.
    if (appIcon.isNull())
        icon->hide();
    else
        icon->setPixmap(appIcon.pixmap(32, 32));

    m_productName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = m_productName->font();
    bold.setBold(true);
    m_productName->setFont(bold);
    m_version->setObjectName(QStringLiteral("Version"));
    // Plain text, so the values from TAboutInfo are shown as written and never read as markup.
    for (QLabel* label : {m_productName, m_version, m_copyright})
        label->setTextFormat(Qt::PlainText);

    m_mail->setObjectName(QStringLiteral("MailAddressLabel"));
    m_mail->SetLinkType(TLinkType::MailTo);
    // Only the first line of each address reaches the label.
    m_mail->setText(FirstLine(info.MailAddress));
    m_homePage->setObjectName(QStringLiteral("HomePageLabel"));
    m_homePage->SetLinkType(TLinkType::HTTP);
    m_homePage->setText(FirstLine(info.HomePage));
    m_license->setObjectName(QStringLiteral("LicenseLabel"));
    m_license->SetLinkType(TLinkType::Caption);
    m_license->setText(QString::fromUtf8(kLicenseAddress));

    auto* description = new QLabel(
        QStringLiteral("　ちょっとしたメモをためておくソフトです。\n書いたものは自動保存されるので、\n"
                       "ちょっとしたメモに使ってください。\nご意見ご要望などは、メールか掲示板で。"),
        this);
    description->setTextFormat(Qt::PlainText);
    description->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    description->setMargin(6);

    m_ok->setDefault(true);
    // OK is the default button, so Enter accepts the dialog.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* head = new QVBoxLayout;
    head->addWidget(m_productName);
    head->addWidget(m_version);
    head->addWidget(m_copyright);
    head->addWidget(m_license);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(head, 1);

    auto* links = new QGridLayout;
    links->addWidget(m_mailCaption, 0, 0);
    links->addWidget(m_mail, 0, 1);
    links->addWidget(m_homePageCaption, 1, 0);
    links->addWidget(m_homePage, 1, 1);
    // An address that is not there is hidden together with its caption.
    const bool mailShown = !m_mail->text().isEmpty();
    const bool homeShown = !m_homePage->text().isEmpty();
    m_mailCaption->setVisible(mailShown);
    m_mail->setVisible(mailShown);
    m_homePageCaption->setVisible(homeShown);
    m_homePage->setVisible(homeShown);

    auto* bottom = new QHBoxLayout;
    // With at least one address, the links sit on the left and OK sits at the bottom right.
    if (mailShown || homeShown) {
        bottom->addLayout(links);
        bottom->addStretch(1);
        bottom->addWidget(m_ok, 0, Qt::AlignBottom);
    } else {
        // Nothing beside the button: it stands in the middle.
        delete links;
        bottom->addStretch(1);
        bottom->addWidget(m_ok);
        bottom->addStretch(1);
    }

    // Passing this makes the layout the dialog's own, and the sub-layouts added to it become its
    // children.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(description);
    layout->addLayout(bottom);
}

}  // namespace kavio::qt
