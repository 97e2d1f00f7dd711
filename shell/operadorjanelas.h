#pragma once
// The operator of the windowed program: the three message boxes, the error
// dialog GLB_ERR_SIST, the authorization dialog GLB_AUTR_CONC, the
// application-wide hourglass, repainting during long work and the beep.

#include "db/operador.h"

#include <QMessageBox>

class OperadorJanelas : public InterfaceOperador {
public:
    OperadorJanelas() = default;
    ~OperadorJanelas() override;

    void mostrarMensagem(TipoMensagem tipo, const QString& texto, const QString& titulo) override;
    QString dialogoErro(const DadosErroDialogo& dados) override;
    void ponteiroOcupado(bool ocupado) override;
    void processarEventos() override;
    void bip() override;
    bool perguntar(const QString& texto) override;
    bool advertenciaComAcao(const QString& texto, const QString& acao) override;
    bool pedirAutorizacao(const DadosAutorizacao& dados) override;

    bool ocupado() const { return m_ocupado; }

    // The icon of each kind of box.
    static QMessageBox::Icon IconeMensagem(TipoMensagem tipo);

private:
    bool m_ocupado = false;
};
