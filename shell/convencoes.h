#pragma once
// The small routines that give every window the same behaviour: centring,
// focus only where it can go, the light-yellow mark of a field that has had
// the focus, the digits-only filter, capitals and Enter-as-Tab.

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QWidget;
class QKeyEvent;

// Centres the window on its screen unless it is minimised or maximised.
void CentralizaForm(QWidget* janela);

// Gives the control the focus only when it is visible and enabled; returns
// whether it did.
bool FocaControle(QWidget* controle);

// Caret to the start, whole text selected, background light yellow. A
// control without text or colour simply skips that step; nothing ever
// restores the colour.
void Marca_Campo(QWidget* controle);
// &H0080FFFF: red 255, green 255, blue 128.
QColor CorMarcaCampo();

// Key codes in the manner of KeyAscii: the character's code, 0 to refuse.
namespace Tecla {
constexpr int Backspace = 8;
constexpr int Enter = 13;
constexpr int Esc = 27;
constexpr int Virgula = 44;
constexpr int Ponto = 46;
constexpr int TabVirtual = 9;
}

// Lets through a digit 0-9 and backspace; "," and "." too when
// naoAceitaVirgulaOuPonto is false. Anything else becomes 0.
void SoNumeros(int& KeyAscii, bool Nao_Aceita_Virgula_ou_ponto);

// Letters to capitals (to small letters with `minusculas`); Enter becomes a
// Tab for the focused control (EnviaTecla) and is itself lost (0).
void TrataTecla(int& KeyAscii, bool minusculas);

// Posts one key-down of the virtual key (only Tab is used) to the control
// that has the focus, so it is handled after the current key.
void EnviaTecla(int teclaVirtual, bool pressionada);

// The form-level key handling of a window (its "key preview"), installed on
// the window and on every control in it.
class TratadorTeclas : public QObject {
public:
    explicit TratadorTeclas(QWidget* janela);

    // Every key of the window goes through TrataTecla first.
    void definirPrevisao(bool trataTecla) { m_previsao = trataTecla; }
    // Controls where the form's TrataTecla does not run, though typed
    // letters are still made capitals (the search grid).
    void excluirDaPrevisao(QWidget* controle);
    // A digits-only field (SoNumeros after the window's handling).
    void soNumeros(QWidget* campo, bool naoAceitaVirgulaOuPonto);
    // Marca_Campo when the field gets the focus.
    void marcarAoFocar(QWidget* campo);
    // A key of a control handled by the window itself before the form's
    // convention (the search's Enter and Esc). Returns true when taken.
    using Especial = std::function<bool(QWidget* controle, QKeyEvent* evento)>;
    void definirEspecial(Especial especial) { m_especial = std::move(especial); }

    // Installs the handler on controls created after the constructor.
    void acompanhar(QWidget* controle);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QPointer<QWidget> m_janela;
    bool m_previsao = true;
    QSet<QObject*> m_excluidos;
    QHash<QObject*, bool> m_soNumeros;
    QSet<QObject*> m_marcar;
    Especial m_especial;
};
