// importa-conveniado: the import window.
#include "db/operador.h"
#include "services/trataerro.h"
#include "shell/frm_imp_conveniado.h"
#include "shell/operadorjanelas.h"

#include <QApplication>
#include <QStyle>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(TituloAplicacao());
    QApplication::setWindowIcon(app.style()->standardIcon(QStyle::SP_DriveHDIcon));

    InstalarTrataErro();
    OperadorJanelas operador;
    DefinirOperador(&operador);

    FRM_IMP_CONVENIADO janela;
    janela.carregar();
    janela.show();
    const int codigo = app.exec();
    DefinirOperador(nullptr);
    return codigo;
}
