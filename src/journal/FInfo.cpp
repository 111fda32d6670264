/*
 * Builds a borderless about panel: a painted picture with clickable areas, a white strip of links
 * below it, a close button and an Escape shortcut. addLink registers each clickable label in
 * m_handlers. eventFilter turns a left-button release on a registered label into a call of that
 * label's member handler, so the links need no signals. Web links go through OpenUrl and mail
 * links through SendMail, and both use the replaceable openUrl function. g_info keeps a single
 * panel, reached through Info and EnsureInfo.
 */
#include "FInfo.h"

#include <QAction>
#include <QDesktopServices>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "journal/FMain.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SingleWindow.h"

namespace {

ui::SingleWindow<TInfo> g_info;

constexpr int kWidth = 531;
constexpr int kHeight = 327;
// The picture takes 287 of the panel's 327 pixels of height, and the remaining 40 hold the link
// strip.
constexpr int kPictureHeight = 287;


// Each part of a mail address travels percent-encoded, so that blanks, "&" and Cyrillic letters
// of the subject and greeting reach the mail program as typed.
QString encoded(const QString &text)
{
    // Example: "a b&c" becomes "a%20b%26c"; letters, digits and - . _ ~ stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

QString TInfo::homePage() { return QString::fromLatin1(TMain::kWebAddress); }
QString TInfo::newsPage() { return homePage() + QStringLiteral("/news"); }
QString TInfo::changesPage() { return homePage() + QStringLiteral("/changes"); }
QString TInfo::updatesPage() { return homePage() + QStringLiteral("/updates"); }
QString TInfo::orderPage() { return homePage() + QStringLiteral("/order"); }
QString TInfo::adminMail() { return QString::fromLatin1(TMain::kSupportMail); }
QString TInfo::managerMail() { return QStringLiteral("manager@tavo2.example.org"); }

TInfo::TInfo(const QString &version, const QString &edition, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_version(version), m_edition(edition)
{
    // Set before any link exists, so a click always finds a function to call.
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("TInfo"));
    setFixedSize(kWidth, kHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(picture());
    Image1->setFixedSize(kWidth, kPictureHeight);
    // Image1 is registered too, so a click anywhere on the picture outside a link closes the
    // panel.
    Image1->installEventFilter(this);
    m_handlers.insert(Image1, &TInfo::Image1Click);
    layout->addWidget(Image1);

    // The clickable areas over the picture: the product's name and the web address lead to the
    // web site, the mail address writes to the administrator.
    Label1 = addLink(Image1, QString(), homePage(), &TInfo::Label3Click);
    // Label1 has no text: it is a transparent area over the painted title and version line.
    Label1->setGeometry(24, 24, 330, 70);
    Label3 = addLink(Image1, homePage(), homePage(), &TInfo::Label3Click);
    Label3->setGeometry(24, 226, 240, 20);
    Label2 = addLink(Image1, adminMail(), adminMail(), &TInfo::Label2Click);
    Label2->setGeometry(24, 250, 240, 20);
    for (QLabel *label : {Label1, Label3, Label2}) {
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }

    SpeedButton7 = new QToolButton(Image1);
    SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
    SpeedButton7->setAutoRaise(true);
    SpeedButton7->setText(QStringLiteral("✕"));
    SpeedButton7->setToolTip(QStringLiteral("Закрыть"));
    SpeedButton7->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    // Example: 531 - 30 puts the button's left edge at 501, which leaves 6 pixels to the right
    // edge.
    SpeedButton7->setGeometry(kWidth - 30, 6, 24, 24);
    connect(SpeedButton7, &QToolButton::clicked, this, &TInfo::SpeedButton7Click);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    // Adds a plain dash between two links; the stretches at both ends keep the row centred.
    auto dash = [&] {
        auto *label = new QLabel(QStringLiteral("-"), panel);
        row->addWidget(label);
    };
    row->addStretch(1);
    Label4 = addLink(panel, QStringLiteral("Новини"), newsPage(), &TInfo::Label4Click);
    row->addWidget(Label4);
    dash();
    Label5 = addLink(panel, QStringLiteral("Зміни"), changesPage(), &TInfo::Label5Click);
    row->addWidget(Label5);
    dash();
    Label6 = addLink(panel, QStringLiteral("Оновлення"), updatesPage(), &TInfo::Label6Click);
    row->addWidget(Label6);
    dash();
    Label14 = addLink(panel, QStringLiteral("Заказ"), orderPage(), &TInfo::Label14Click);
    row->addWidget(Label14);
    dash();
    Label7 = addLink(panel, QStringLiteral("Менеджер"), managerMail(), &TInfo::Label7Click);
    row->addWidget(Label7);
    dash();
    Label8 = addLink(panel, QStringLiteral("Адміністратор"), adminMail(), &TInfo::Label8Click);
    row->addWidget(Label8);
    row->addStretch(1);
    for (QLabel *label : {Label4, Label5, Label6, Label14, Label7, Label8})
        label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    layout->addWidget(panel, 1);

    // addLink sets no object name, so the names are given here, once every label exists.
    const std::pair<QLabel *, const char *> names[] = {
        {Label1, "Label1"}, {Label2, "Label2"}, {Label3, "Label3"}, {Label4, "Label4"}, {Label5, "Label5"},
        {Label6, "Label6"}, {Label14, "Label14"}, {Label7, "Label7"}, {Label8, "Label8"},
    };
    for (const auto &[label, name] : names)
        label->setObjectName(QLatin1String(name));

    KeyPressESC = new QAction(this);
    KeyPressESC->setObjectName(QStringLiteral("KeyPressESC"));
    KeyPressESC->setShortcut(QKeySequence(Qt::Key_Escape));
    // WindowShortcut makes Escape work while any widget of this panel has focus.
    KeyPressESC->setShortcutContext(Qt::WindowShortcut);
    connect(KeyPressESC, &QAction::triggered, this, &TInfo::KeyPressESCExecute);
    addAction(KeyPressESC);

    // Centres the panel on the primary screen's free area; without a screen it stays where Qt puts
    // it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel *TInfo::addLink(QWidget *parent, const QString &text, const QString &address, void (TInfo::*handler)())
{
    auto *label = new QLabel(text, parent);
    // The target travels in the hint, as the user sees it when pointing at the link.
    label->setToolTip(address);
    label->setCursor(Qt::PointingHandCursor);
    // The filter sees the label's clicks, and the hash entry tells eventFilter which handler to
    // run.
    label->installEventFilter(this);
    m_handlers.insert(label, handler);
    return label;
}

QPixmap TInfo::picture() const
{
    // Drawn in code at the picture's fixed size; the title and version text lie inside the
    // rectangle that Label1 covers, so clicking them opens the home page.
    QPixmap pixmap(kWidth, kPictureHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(32, 74, 135));
    sky.setColorAt(1, QColor(86, 140, 60));
    painter.fillRect(pixmap.rect(), sky);

    // Parcels on a plan: the register's subject.
    painter.setPen(QPen(QColor(255, 255, 255, 120), 1.5));
    const QPolygonF parcels[] = {
        QPolygonF({QPointF(330, 110), QPointF(430, 95), QPointF(470, 170), QPointF(360, 190)}),
        QPolygonF({QPointF(360, 190), QPointF(470, 170), QPointF(500, 250), QPointF(380, 262)}),
        QPolygonF({QPointF(250, 130), QPointF(330, 110), QPointF(360, 190), QPointF(270, 205)}),
    };
    for (const QPolygonF &parcel : parcels)
        painter.drawPolygon(parcel);

    painter.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(30);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(24, 24, 330, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kalmiro"));
    QFont line = font();
    line.setPointSize(11);
    painter.setFont(line);
    painter.drawText(QRect(26, 74, 330, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Версія ") + m_version + QLatin1Char(' ') + m_edition);
    painter.drawText(QRect(26, 110, 300, 60), Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("Реєстр замовників технічної документації із землеустрою"));
    return pixmap;
}

bool TInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Only registered labels are handled here, and their release is reported as handled; every
        // other event goes on to QDialog.
        if (auto *label = qobject_cast<QLabel *>(watched); label && m_handlers.contains(label)) {
            clickLabel(label);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TInfo::clickLabel(QLabel *label)
{
    // For a label that is not registered, value returns a null member pointer and nothing is
    // called.
    const auto handler = m_handlers.value(label);
    if (handler)
        (this->*handler)();
}

void TInfo::OpenUrl(const QString &address)
{
    // A false result from openUrl is the only failure detected, and the message repeats the
    // address.
    if (!openUrl(QUrl(address)))
        ui::messageBox(QStringLiteral("Не вдалося відкрити адресу ") + address, ui::Icon::Error, ui::Buttons::Ok,
                       {}, this);
}

void TInfo::SendMail(const QString &address, const QString &subject, const QString &greetingName)
{
    const QString body = QStringLiteral("   Добрый день, ") + greetingName + QStringLiteral(" !");
    QUrl mail(QStringLiteral("mailto:") + address);
    // The query is assembled by hand from parts that are already encoded and set in strict mode,
    // which accepts only valid percent-encoding; the trailing %0D adds a carriage return after the
    // greeting.
    mail.setQuery(QStringLiteral("subject=") + encoded(subject) + QStringLiteral("&body=") + encoded(body)
                      + QStringLiteral("%0D"),
                  QUrl::StrictMode);
    if (!openUrl(mail))
        ui::messageBox(QStringLiteral("Auto method failed."), ui::Icon::Error, ui::Buttons::Ok, {}, this);
}

// Clicking the picture, the close button and pressing Escape all end the dialog with reject.
void TInfo::Image1Click() { reject(); }
void TInfo::SpeedButton7Click() { reject(); }
void TInfo::KeyPressESCExecute() { reject(); }

// Each web link opens its own page; Label1 and Label3 share the home-page handler.
void TInfo::Label3Click() { OpenUrl(homePage()); }
void TInfo::Label4Click() { OpenUrl(newsPage()); }
void TInfo::Label5Click() { OpenUrl(changesPage()); }
void TInfo::Label6Click() { OpenUrl(updatesPage()); }
void TInfo::Label14Click() { OpenUrl(orderPage()); }

void TInfo::Label2Click()
{
    SendMail(adminMail(), QStringLiteral("Re: Tavo ") + m_version + QLatin1Char(' ') + m_edition,
             QStringLiteral("Admin"));
}

void TInfo::Label7Click()
{
    SendMail(managerMail(), QStringLiteral("Re: Tavo ") + m_version + QLatin1Char(' ') + m_edition,
             QStringLiteral("Manager"));
}

// The administrator link in the strip writes the same mail as the address under the picture.
void TInfo::Label8Click() { Label2Click(); }

TInfo *Info()
{
    return g_info.existing();
}

TInfo *EnsureInfo(QWidget *owner, const QString &version, const QString &edition)
{
    return g_info.get(version, edition, owner);
}
