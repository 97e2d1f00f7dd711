#pragma once
// What the window tests share: answering a modal window from a timer (so a
// test never waits on exec()), and the users and branch the login and the
// search look at.

#include "db/codificador.h"
#include "db/sql.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Runs `acao` on the first modal window of type T that comes up, polling
// every 10 ms. After `limiteMs` without one, every modal window is closed
// so that exec() returns and the test fails on its checks instead of
// hanging. Returns a flag that tells whether `acao` ran.
template <class T>
std::shared_ptr<bool> QuandoModal(std::function<void(T*)> acao, int limiteMs = 10000)
{
    auto executou = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, acao, executou, relogio, limiteMs] {
        if (auto* janela = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *executou = true;
            acao(janela);
            return;
        }
        if (relogio->elapsed() > limiteMs) {
            timer->stop();
            timer->deleteLater();
            while (QWidget* w = QApplication::activeModalWidget())
                w->close();
        }
    });
    timer->start();
    return executou;
}

// Types the text into the control one key at a time, as a keyboard would
// (any character, accented ones included).
inline void Digitar(QWidget* controle, const QString& texto)
{
    for (const QChar c : texto) {
        const int tecla = c.isLetter() && c.unicode() < 128 ? c.toUpper().unicode()
            : c.unicode() < 128                              ? c.unicode()
                                                             : Qt::Key_unknown;
        QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(controle, &pressiona);
        QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(controle, &solta);
    }
}

// The test operator (messages recorded, dialogs answered from a script, the
// end of the program as an exception) for windows that must repaint: long
// work and pauses really process the pending events.
class OperadorTesteJanelas : public OperadorTeste {
public:
    void processarEventos() override
    {
        OperadorTeste::processarEventos();
        QCoreApplication::processEvents();
    }
};

// A double click as a person makes it: a click, then the second press.
inline void CliqueDuplo(QWidget* alvo, const QPoint& ponto)
{
    QTest::mouseClick(alvo, Qt::LeftButton, Qt::NoModifier, ponto);
    QTest::mouseDClick(alvo, Qt::LeftButton, Qt::NoModifier, ponto);
}

// The visible buttons and labels of a window whose text does not fit them
// (a word-wrapped label may take more lines and is left out).
inline QStringList TextosCortados(QWidget* janela)
{
    QStringList cortados;
    const auto controles = janela->findChildren<QWidget*>();
    for (QWidget* w : controles) {
        if (!w->isVisibleTo(janela))
            continue;
        const auto* rotulo = qobject_cast<QLabel*>(w);
        const auto* botao = qobject_cast<QAbstractButton*>(w);
        if ((!rotulo || rotulo->wordWrap() || rotulo->text().isEmpty()) && (!botao || botao->text().isEmpty()))
            continue;
        // A push button's size hint has a minimum width of the style; what
        // matters is its caption.
        QString legenda = botao ? botao->text() : QString();
        const bool cabe = qobject_cast<const QPushButton*>(w)
            ? w->fontMetrics().horizontalAdvance(legenda.remove(u'&')) + 6 <= w->width()
            : w->sizeHint().width() <= w->width() && w->sizeHint().height() <= w->height() + 2;
        if (!cabe)
            cortados << w->objectName() + u':' + (rotulo ? rotulo->text() : botao->text());
    }
    return cortados;
}

// Users of the fixture (codes, names, passwords as typed).
namespace Usuarios {
constexpr int Admin = 1;        // ADMINISTRADOR, "ADMIN"
constexpr int Joao = 7;         // JOAO DA SILVA, "1234"
constexpr int Joana = 42;       // JOANA D'ARC, "LUA"
constexpr int SemSenha = 20;    // ANA SEM SENHA, empty password
}

// Fills GLB_USU (with names that exercise the search) and, unless told
// otherwise, links branch 504 to an economic group.
inline bool PrepararUsuarios(BancoTeste& banco, bool filialComGrupo = true)
{
    struct U {
        int codigo;
        const char* nome;
        const char* senha;
    };
    const U usuarios[] = {
        {1, "ADMINISTRADOR", "ADMIN"},
        {7, "JOAO DA SILVA", "1234"},
        {42, "JOANA D'ARC", "LUA"},
        {43, "JOAQUIM BARBOSA", "X"},
        {44, "MARIA JOAQUINA", "X"},
        {20, "ANA SEM SENHA", ""},
        {50, "123456789-01 CONFERENTE", "X"},
        {51, "CAIXA 12345678901 NOITE", "X"},
        {52, "CAIXA 98765432100", "X"},
        {60, "CARLOS O'NEIL", "X"},
        {61, "CARLOS ONEIL", "X"},
    };
    bool ok = true;
    for (const U& u : usuarios)
        ok = ok
            && banco.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (%1, %2, %3)")
                                  .arg(u.codigo)
                                  .arg(TextoSql(QString::fromUtf8(u.nome)), TextoSql(Codifica(QString::fromUtf8(u.senha)))));
    if (filialComGrupo)
        ok = ok && banco.executar(QStringLiteral("INSERT INTO PRC_GRP_ECON_PRC_FILIAL (CD_EMP, CD_FILIAL, CD_GRP_ECON) VALUES (1, 504, 3)"));
    ok = ok && banco.executar(QStringLiteral("INSERT INTO DSYNC_CH_VERSION (VERSION) VALUES (14)"))
        && banco.executar(QStringLiteral("INSERT INTO DSYNC_CH_VERSION (VERSION) VALUES (15)"));
    return ok;
}
