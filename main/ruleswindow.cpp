// The rules window: the panel's text on the panel's pale yellow, then the
// pay table line by line, as the draw reads it.
#include "main/ruleswindow.h"

#include "main/linenames.h"
#include "main/paytable.h"
#include "main/rules.h"
#include "main/sidewindow.h"
#include "resources/art/palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

SideWindow* makeRulesWindow(QWidget* game, const QLabel* panel)
{
    auto* w = new SideWindow(game, "FenetreRegles", QStringLiteral("Règles du jeu"));
    QWidget* page = w->page();

    auto* rules = new QLabel(page);
    rules->setObjectName(QStringLiteral("TexteRegles"));
    rules->setTextFormat(Qt::PlainText);
    rules->setWordWrap(true);
    rules->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rules->setText(rulesText());
    QPalette pal = rules->palette();
    pal.setColor(QPalette::Window, art::kRulesYellow);
    pal.setColor(QPalette::WindowText, art::kBlack);
    rules->setPalette(pal);
    rules->setAutoFillBackground(true);
    // The same box as on the panel, at the game's size: its size and face.
    QObject::connect(w, &SideWindow::aboutToShow, rules, [rules, panel] {
        rules->setFont(panel->font());
        rules->setFixedSize(panel->size());
    });

    auto* table = new QGridLayout;
    auto* title = new QLabel(QStringLiteral("Tableau des gains"), page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    table->addWidget(title, 0, 0, 1, 2);
    const int lines = int(std::size(payout::kPaytable));
    QStringList spokenTable;
    for (int i = 0; i < lines; ++i) {
        auto* name = new QLabel(lineName(i), page);
        auto* gain = new QLabel(QString::number(payout::kPaytable[i].gain), page);
        gain->setObjectName(QStringLiteral("gain%1").arg(i + 1));
        gain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gain->setAccessibleDescription(name->text());
        table->addWidget(name, i + 1, 0);
        table->addWidget(gain, i + 1, 1);
        spokenTable << name->text() + QStringLiteral(", ") + gain->text();
    }
    auto* note = new QLabel(
        QStringLiteral("Un tirage paie la première ligne qu'il remplit : un carré passe avant "
                       "les paires, la paire rouge avant la noire."),
        page);
    note->setWordWrap(true);
    table->addWidget(note, lines + 1, 0, 1, 2);
    table->setRowStretch(lines + 2, 1);

    auto* row = new QHBoxLayout(page);
    row->addWidget(rules, 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addLayout(table);

    // Read out: the rules' sentences (the paragraph under the panel's
    // heading), then the pay table as the window shows it rather than the
    // panel's arrows.
    QStringList spoken;
    for (const QString& line : rulesText().split(QStringLiteral("\r\n")).mid(3)) {
        if (line.trimmed().isEmpty())
            break;
        spoken << line.trimmed();
    }
    spoken << title->text() + QStringLiteral(" : ") + spokenTable.join(QStringLiteral(" ; "))
                  + QStringLiteral(".")
           << note->text();
    w->setSpokenText(spoken.join(u' '));
    return w;
}
