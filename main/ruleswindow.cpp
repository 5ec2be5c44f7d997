// The rules window: the panel's text on the panel's pale yellow, then the
// pay table line by line, as the draw reads it.
#include "main/ruleswindow.h"

#include "main/menu.h"
#include "main/paytable.h"
#include "main/places.h"
#include "main/rules.h"
#include "main/statistics.h"
#include "resources/art/palette.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* MakeRulesWindow(QWidget* parent)
{
    auto* w = new QWidget(parent, Qt::Window);
    w->setObjectName(QStringLiteral("FenetreRegles"));
    w->setWindowTitle(QStringLiteral("Règles du jeu — Kolbrix"));
    w->setPalette(MenuPalette());
    w->setAutoFillBackground(true);

    // The same box as on the panel: its size, face, ink and ground.
    auto* rules = new QLabel(w);
    rules->setObjectName(QStringLiteral("TexteRegles"));
    rules->setTextFormat(Qt::PlainText);
    rules->setWordWrap(true);
    rules->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rules->setFont(parent ? parent->font() : w->font());
    rules->setText(RulesText());
    rules->setFixedSize(place::LbInfo.size());
    QPalette pal = rules->palette();
    pal.setColor(QPalette::Window, art::kRulesYellow);
    pal.setColor(QPalette::WindowText, art::kBlack);
    rules->setPalette(pal);
    rules->setAutoFillBackground(true);

    auto* table = new QGridLayout;
    auto* title = new QLabel(QStringLiteral("Tableau des gains"), w);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    table->addWidget(title, 0, 0, 1, 2);
    for (int i = 0; i < int(std::size(payout::kPaytable)); ++i) {
        auto* name = new QLabel(LineName(i), w);
        auto* gain = new QLabel(QString::number(payout::kPaytable[i].gain), w);
        gain->setObjectName(QStringLiteral("gain%1").arg(i + 1));
        gain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gain->setAccessibleDescription(name->text());
        table->addWidget(name, i + 1, 0);
        table->addWidget(gain, i + 1, 1);
    }
    auto* note = new QLabel(
        QStringLiteral("Un tirage paie la première ligne qu'il remplit : un carré passe avant "
                       "les paires, la paire rouge avant la noire."),
        w);
    note->setWordWrap(true);
    table->addWidget(note, int(std::size(payout::kPaytable)) + 1, 0, 1, 2);

    auto* close = new QPushButton(QStringLiteral("Fermer"), w);
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);

    auto* row = new QHBoxLayout;
    row->addWidget(rules, 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addLayout(table);
    auto* column = new QVBoxLayout(w);
    column->addLayout(row);
    column->addWidget(close, 0, Qt::AlignRight);
    return w;
}
