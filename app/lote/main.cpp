// importa-conveniado-lote: the import jobs without a window.
#include "db/configuracao.h"
#include "db/estado.h"
#include "db/logsistema.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (!Conectar(Global().Conexao)) {
        QTextStream(stderr) << "Falha na configuração ou na conexão com o banco de dados." << Qt::endl;
        return 3;
    }
    Global().Conexao.definirTempoLimite(500);
    LerVersaoBanco();
    out << TextoBarraStatus() << Qt::endl;
    return 0;
}
