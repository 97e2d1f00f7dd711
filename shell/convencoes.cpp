/*
 * Shared window behaviour built on Qt widgets: centring, focus that only goes where it can, the
 * field mark and key rewriting. TratadorTeclas is an event filter installed on a window and on
 * each of its child widgets. For each key press it first offers the key to the window's special
 * handler. With preview on, it then runs TrataTecla, or only capitals for excluded controls, and
 * SoNumeros for registered fields. A key whose code changed is sent again to the same control as a
 * new event and the original is swallowed; a code of 0 swallows it outright.
 */
#include "shell/convencoes.h"

#include <QPushButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

void CentralizaForm(QWidget* janela)
{
    if (!janela || janela->isMinimized() || janela->isMaximized())
        return;
    // Falls back to the primary screen when the window has no screen yet; with neither, the window
    // is not moved.
    QScreen* tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect area = tela->geometry();
    const QSize tamanho = janela->frameGeometry().size();
    // The frame size includes the title bar, so the whole window is centred within the screen's
    // full geometry. Example: a screen of 1920x1080 at 0,0 and a frame of 800x600 give the
    // position 560,240.
    janela->move(area.x() + (area.width() - tamanho.width()) / 2, area.y() + (area.height() - tamanho.height()) / 2);
}

bool FocaControle(QWidget* controle)
{
    if (!controle || !controle->isVisible() || !controle->isEnabled())
        return false;
    controle->setFocus(Qt::OtherFocusReason);
    return true;
}

QColor CorMarcaCampo()
{
    return QColor(255, 255, 128);
}

void Marca_Campo(QWidget* controle)
{
    if (!controle)
        return;
    // Only the three text widget kinds get their text selected; any other control gets the colour
    // alone.
    if (auto* linha = qobject_cast<QLineEdit*>(controle)) {
        linha->setCursorPosition(0);
        linha->selectAll();
    } else if (auto* texto = qobject_cast<QPlainTextEdit*>(controle)) {
        texto->selectAll();
    } else if (auto* rico = qobject_cast<QTextEdit*>(controle)) {
        rico->selectAll();
    }
    // Base is the background role of input widgets; a copy of the palette is changed and set back,
    // so the widget's other colours stay as they were.
    QPalette paleta = controle->palette();
    paleta.setColor(QPalette::Base, CorMarcaCampo());
    controle->setPalette(paleta);
}

void SoNumeros(int& KeyAscii, bool Nao_Aceita_Virgula_ou_ponto)
{
    // Works on the character code, so only ASCII digits pass. Example: '5' (53) passes, 'a' (97)
    // becomes 0, and ',' (44) passes only when commas and points are allowed.
    const bool digito = KeyAscii >= '0' && KeyAscii <= '9';
    if (digito || KeyAscii == Tecla::Backspace)
        return;
    if (!Nao_Aceita_Virgula_ou_ponto && (KeyAscii == Tecla::Virgula || KeyAscii == Tecla::Ponto))
        return;
    KeyAscii = 0;
}

void TrataTecla(int& KeyAscii, bool minusculas)
{
    // Only codes that fit one UTF-16 unit are case-converted; 0 and larger codes pass unchanged.
    // Example with minusculas false: 'a' (97) becomes 'A' (65).
    if (KeyAscii > 0 && KeyAscii <= 0xFFFF) {
        const QChar c{char16_t(KeyAscii)};
        KeyAscii = (minusculas ? c.toLower() : c.toUpper()).unicode();
    }
    // Enter is checked after the case step, which leaves 13 unchanged. The Tab is posted, so it
    // reaches the focused control only after the current key has been handled.
    if (KeyAscii == Tecla::Enter) {
        EnviaTecla(Tecla::TabVirtual, true);
        KeyAscii = 0;
    }
}

void EnviaTecla(int teclaVirtual, bool pressionada)
{
    QWidget* alvo = QApplication::focusWidget();
    if (!alvo)
        return;
    // Only the tab code is mapped to a Qt key; any other value is cast straight to Qt::Key, so it
    // has to be a Qt key code already.
    const Qt::Key tecla = teclaVirtual == Tecla::TabVirtual ? Qt::Key_Tab : Qt::Key(teclaVirtual);
    const QString texto = teclaVirtual == Tecla::TabVirtual ? QStringLiteral("\t") : QString();
    // postEvent takes ownership of the heap event and the event loop delivers it later.
    QCoreApplication::postEvent(alvo, new QKeyEvent(pressionada ? QEvent::KeyPress : QEvent::KeyRelease, tecla, Qt::NoModifier, texto));
}

// The filter is parented to the window and dies with it. Controls created after this constructor
// are not covered until they go through acompanhar.
TratadorTeclas::TratadorTeclas(QWidget* janela)
    : QObject(janela)
    , m_janela(janela)
{
    acompanhar(janela);
    const auto filhos = janela->findChildren<QWidget*>();
    for (QWidget* w : filhos)
        acompanhar(w);
}

void TratadorTeclas::acompanhar(QWidget* controle)
{
    if (controle) {
        // Removing before installing leaves one installation per control, however many
        // registration methods name it.
        controle->removeEventFilter(this);
        controle->installEventFilter(this);
    }
}

void TratadorTeclas::excluirDaPrevisao(QWidget* controle)
{
    m_excluidos.insert(controle);
    acompanhar(controle);
}

void TratadorTeclas::soNumeros(QWidget* campo, bool naoAceitaVirgulaOuPonto)
{
    m_soNumeros.insert(campo, naoAceitaVirgulaOuPonto);
    acompanhar(campo);
}

void TratadorTeclas::marcarAoFocar(QWidget* campo)
{
    m_marcar.insert(campo);
    acompanhar(campo);
}

bool TratadorTeclas::eventFilter(QObject* objeto, QEvent* evento)
{
    // Focus events are never stopped: the mark is added on top of normal handling, on every focus
    // gain.
    if (evento->type() == QEvent::FocusIn) {
        if (m_marcar.contains(objeto))
            Marca_Campo(static_cast<QWidget*>(objeto));
        return false;
    }
    if (evento->type() != QEvent::KeyPress)
        return false;

    auto* tecla = static_cast<QKeyEvent*>(evento);
    auto* controle = qobject_cast<QWidget*>(objeto);
    // The special handler sees every key press, before the Tab exemption and the preview,
    // including keys without text.
    if (m_especial && m_especial(controle, tecla))
        return true;

    // Tab is how the focus moves (the Enter of TrataTecla arrives as one).
    if (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab)
        return false;
    const QString texto = tecla->text();
    // Keys without exactly one character of text, such as arrows and function keys, pass
    // untouched.
    if (texto.size() != 1)
        return false;
    int codigo = texto.at(0).unicode();
    const int original = codigo;

    if (m_previsao) {
        // Enter on a push button presses it: that is what the operator
        // meant. On a check box it moves on, as in a field.
        if (auto* botao = qobject_cast<QPushButton*>(controle); botao && codigo == Tecla::Enter) {
            botao->click();
            return true;
        }
        // Excluded controls only get capitals; their Enter is not turned into a Tab.
        if (m_excluidos.contains(objeto))
            codigo = QChar(char16_t(codigo)).toUpper().unicode();
        else
            TrataTecla(codigo, false);
    }
    // Enter was set to 0 by TrataTecla: the original press is swallowed while the posted Tab moves
    // the focus.
    if (codigo == 0)
        return true;
    // The digits filter sees the code already made capital, so letters reach it upper-cased and
    // are still refused.
    if (auto filtro = m_soNumeros.constFind(objeto); filtro != m_soNumeros.cend()) {
        SoNumeros(codigo, filtro.value());
        if (codigo == 0)
            return true;
    }
    // The new character goes into a copy that keeps the key, modifiers, repeat flag and count, and
    // is delivered at once with sendEvent. The copy passes through this filter again, but its code
    // no longer changes, so it goes through. Example: 'a' arrives and becomes 'A'; the copy with
    // 'A' is sent and the 'a' is swallowed.
    if (codigo != original) {
        QKeyEvent trocada(QEvent::KeyPress, tecla->key(), tecla->modifiers(), QString(QChar(char16_t(codigo))),
                          tecla->isAutoRepeat(), tecla->count());
        QCoreApplication::sendEvent(objeto, &trocada);
        return true;
    }
    return false;
}
