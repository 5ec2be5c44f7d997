// The window's context menu: the rules, the statistics, the mute, the size
// and « À propos », for the mouse (right button), the keyboard (Menu key,
// Shift+F10) and screen readers (the window's "show menu" action). Nothing
// of it is made before it is first asked for.
#include "main/menu.h"

#include "main/aboutwindow.h"
#include "main/formaccessible.h"
#include "main/formappli.h"
#include "main/lever.h"
#include "main/ruleswindow.h"
#include "main/statisticswindow.h"
#include "resources/art/palette.h"

#include <QAccessible>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

QPalette menuPalette()
{
    QPalette p(art::kBlack, art::kLightGrey, art::kWhite, art::kRimGrey, art::kRimGrey,
               art::kBlack, art::kWhite, art::kWhite, art::kLightGrey);
    p.setColor(QPalette::ButtonText, art::kBlack);
    p.setColor(QPalette::Highlight, art::kPanelGrey);
    p.setColor(QPalette::HighlightedText, art::kWhite);
    p.setColor(QPalette::ToolTipBase, art::kRulesYellow);
    p.setColor(QPalette::ToolTipText, art::kBlack);
    p.setColor(QPalette::PlaceholderText, art::kPanelGrey);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, art::kPanelGrey);
    return p;
}

void TFormAppli::createMenuKeys()
{
    static const bool installed = [] {
        QAccessible::installFactory(formAccessibleFactory);
        return true;
    }();
    (void)installed;
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* key = new QShortcut(keys, this);
        key->setAutoRepeat(false);
        connect(key, &QShortcut::activated, this, &TFormAppli::showContextMenuFromKeyboard);
    }
}

void TFormAppli::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard)
        showContextMenuFromKeyboard();
    else
        showContextMenu(event->globalPos());
}

// From a control that would not pass it on to the window (a disabled one).
bool TFormAppli::contextMenuFromControl(QContextMenuEvent* event)
{
    contextMenuEvent(event);
    return true;
}

void TFormAppli::showContextMenuFromKeyboard()
{
    // Under the control that has the focus, as a keyboard player looks there.
    QWidget* at = focusWidget() && focusWidget()->isVisible() ? focusWidget() : this;
    showContextMenu(at->mapToGlobal(at->rect().center()));
}

void TFormAppli::showContextMenu(QPoint globalPos)
{
    // A held lever keeps the mouse or the keyboard until its release; a menu
    // would take that release away from it.
    if (lever_->held() || lever_->blocked() || closing_)
        return;
    QMenu* menu = contextMenu();
    if (menu->isVisible())
        return;
    menu->popup(globalPos);
}

QMenu* TFormAppli::contextMenu()
{
    if (menu_)
        return menu_;
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("MenuContextuel"));
    menu_->setAccessibleName(QStringLiteral("Menu de Kolbrix"));
    menu_->setPalette(menuPalette());

    const auto entry = [](QMenu* menu, const QString& text, const char* name) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    connect(entry(menu_, QStringLiteral("Règles du jeu"), "ActionRegles"), &QAction::triggered, this,
            &TFormAppli::showRules);
    connect(entry(menu_, QStringLiteral("Statistiques"), "ActionStatistiques"), &QAction::triggered,
            this, &TFormAppli::showStatistics);
    QAction* mute = entry(menu_, QStringLiteral("Son coupé"), "ActionSonCoupe");
    mute->setCheckable(true);
    connect(mute, &QAction::triggered, this, [this](bool checked) {
        if (checked != soundMuted())
            toggleSound();
    });

    QMenu* size = menu_->addMenu(QStringLiteral("Taille"));
    size->setObjectName(QStringLiteral("MenuTaille"));
    size->setPalette(menuPalette());
    auto* sizes = new QActionGroup(size);
    QList<QAction*> sizeActions;
    for (int percent : {100, 125, 150, 200, 0}) {
        QAction* a = entry(size,
                           percent ? QStringLiteral("%1\u00a0%").arg(percent)
                                   : QStringLiteral("Ajuster à l'écran"),
                           "ActionTaille");
        a->setObjectName(QStringLiteral("ActionTaille%1").arg(percent));
        a->setCheckable(true);
        a->setData(percent);
        sizes->addAction(a);
        sizeActions << a;
        connect(a, &QAction::triggered, this, [this, percent] {
            setSizeChoice(percent);
        });
    }
    menu_->addSeparator();
    connect(entry(menu_, QStringLiteral("À propos de Kolbrix"), "ActionAPropos"),
            &QAction::triggered, this, &TFormAppli::showAbout);

    // The marks follow the game, which the M key may have changed since.
    connect(menu_, &QMenu::aboutToShow, this, [this, mute, sizeActions] {
        mute->setChecked(soundMuted());
        const int chosen = sizeChoice();
        for (QAction* a : sizeActions)
            a->setChecked(a->data().toInt() == chosen);
    });
    return menu_;
}

void TFormAppli::showRules()
{
    if (!rulesWindow_)
        rulesWindow_ = makeRulesWindow(this, LbInfo);
    rulesWindow_->bringUp();
}

void TFormAppli::showStatistics()
{
    if (!statisticsWindow_)
        statisticsWindow_ = new StatisticsWindow(*stats_, this);
    statisticsWindow_->bringUp();
}

void TFormAppli::showAbout()
{
    if (!aboutWindow_)
        aboutWindow_ = makeAboutWindow(this);
    aboutWindow_->bringUp();
}
