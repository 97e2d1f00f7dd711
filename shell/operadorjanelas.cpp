/*
 * Shows the application's message boxes, questions, error and authorisation dialogs, each parented
 * to the currently active window. It also owns the wait-pointer state, event pumping and the beep.
 * Every text box turns CRLF into LF and shows plain text, so text that looks like markup is shown
 * as it is written. The busy flag is shared between ponteiroOcupado and the destructor, so an
 * object destroyed while busy restores the pointer it set.
 */
#include "shell/operadorjanelas.h"

#include "services/janelas/glb_autr_conc.h"
#include "services/janelas/glb_err_sist.h"

#include <QApplication>
#include <QPushButton>

OperadorJanelas::~OperadorJanelas()
{
    // Without this, a wait cursor set here would stay on the application after the object is gone.
    if (m_ocupado)
        ponteiroOcupado(false);
}

QMessageBox::Icon OperadorJanelas::IconeMensagem(TipoMensagem tipo)
{
    switch (tipo) {
    // Inconsistencies and general failures share the critical icon; Simples falls through to no
    // icon.
    case TipoMensagem::Inconsistencia:
    case TipoMensagem::FalhaGeral:
        return QMessageBox::Critical;
    case TipoMensagem::Advertencia:
        return QMessageBox::Warning;
    case TipoMensagem::Informacao:
        return QMessageBox::Information;
    case TipoMensagem::Simples:
        break;
    }
    return QMessageBox::NoIcon;
}

void OperadorJanelas::mostrarMensagem(TipoMensagem tipo, const QString& texto, const QString& titulo)
{
    QString exibido = texto;
    exibido.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox caixa(IconeMensagem(tipo), titulo, exibido, QMessageBox::Ok, QApplication::activeWindow());
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
}

bool OperadorJanelas::perguntar(const QString& texto)
{
    QString exibido = texto;
    exibido.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox caixa(QMessageBox::Question, TituloMensagem(TipoMensagem::Advertencia), exibido, QMessageBox::NoButton,
                      QApplication::activeWindow());
    caixa.setTextFormat(Qt::PlainText);
    QPushButton* sim = caixa.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton* nao = caixa.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    // Going on by accident must take a deliberate key.
    caixa.setDefaultButton(nao);
    caixa.setEscapeButton(nao);
    caixa.exec();
    // False for "Não", Esc or closing the box, because only the "Sim" button counts as a yes.
    return caixa.clickedButton() == sim;
}

bool OperadorJanelas::advertenciaComAcao(const QString& texto, const QString& acao)
{
    QString exibido = texto;
    exibido.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox caixa(QMessageBox::Warning, TituloMensagem(TipoMensagem::Advertencia), exibido, QMessageBox::Ok,
                      QApplication::activeWindow());
    caixa.setTextFormat(Qt::PlainText);
    QPushButton* botao = caixa.addButton(acao, QMessageBox::ActionRole);
    caixa.setDefaultButton(QMessageBox::Ok);
    caixa.setEscapeButton(QMessageBox::Ok);
    caixa.exec();
    // True only when the extra action button was pressed; Enter and Esc both land on Ok, which
    // returns false.
    return caixa.clickedButton() == botao;
}

QString OperadorJanelas::dialogoErro(const DadosErroDialogo& dados)
{
    return GLB_ERR_SIST::perguntar(dados, QApplication::activeWindow());
}

void OperadorJanelas::ponteiroOcupado(bool ocupado)
{
    // The pointer is a state of the whole application, not a stack: any
    // number of "busy" calls is undone by one "normal".
    if (ocupado == m_ocupado)
        return;
    m_ocupado = ocupado;
    // Because state changes only on a real switch, exactly one override is pushed and
    // restoreOverrideCursor never pops one this object did not set.
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void OperadorJanelas::processarEventos()
{
    // Lets the windows repaint and take input during long synchronous work.
    QCoreApplication::processEvents();
}

void OperadorJanelas::bip()
{
    QApplication::beep();
}

bool OperadorJanelas::pedirAutorizacao(const DadosAutorizacao& dados)
{
    return GLB_AUTR_CONC::perguntar(dados, QApplication::activeWindow());
}
