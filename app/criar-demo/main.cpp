// kivo-criar-demo: creates the demonstration database (KIVO2.INI and an
// SQLite database) in a folder.
#include "app/criar-demo/demo.h"
#include "db/estado.h"
#include "services/trataerro.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// Help text, printed on request and after every usage error.
const char* const Ajuda =
    "Uso: kivo-criar-demo --pasta PASTA [--substituir]\n"
    "\n"
    "Cria em PASTA o banco de demonstração do importador de conveniados:\n"
    "  PASTA/KIVO2.INI      configuração (banco SQLITE, arquivo gestao-demo.db)\n"
    "  PASTA/gestao-demo.db banco SQLite com usuários, convênios, clientes,\n"
    "                       cartões fidelidade, vendas e todos os municípios\n"
    "\n"
    "Opções:\n"
    "  --pasta PASTA   pasta onde criar o banco (criada se não existir)\n"
    "  --substituir    apaga e recria um banco de demonstração já existente\n"
    "  --version       mostra a versão\n"
    "  -h, --help      mostra esta ajuda\n"
    "\n"
    "Usuários: 001 ADMINISTRADOR DO SISTEMA (senha ADMIN), 007 JOAO DA SILVA\n"
    "(senha 1234); os demais usuários também têm a senha 1234.\n"
    "Para usar o banco, aponte KIVO_DIR para a pasta:\n"
    "  KIVO_DIR=PASTA importa-conveniado\n";

} // namespace

int main(int argc, char** argv)
{
    // Created first because PastaEsquemaDemo uses the application folder only when an application
    // object exists.
    QCoreApplication app(argc, argv);
    InstalarTrataErro();
    QTextStream saida(stdout);
    QTextStream erro(stderr);

    QString pasta;
    bool substituir = false;
    // The program name is dropped and options are read in order, so a repeated --pasta keeps the
    // last value.
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Help and version end the run at once with status 0, before later arguments are checked.
        if (a == u"-h" || a == u"--help" || a == u"-?" || a == u"--ajuda") {
            saida << QString::fromUtf8(Ajuda);
            return 0;
        }
        if (a == u"--version") {
            saida << "kivo-criar-demo " << TextoVersao() << "\n";
            return 0;
        }
        if (a == u"--substituir") {
            substituir = true;
        } else if (a == u"--pasta") {
            // --pasta as the last argument is a usage error with status 2. Otherwise the next
            // argument is taken as the folder, even when it starts with dashes.
            if (i + 1 >= args.size()) {
                erro << "Falta o nome da pasta depois de --pasta.\n\n" << QString::fromUtf8(Ajuda);
                return 2;
            }
            pasta = args[++i];
        } else if (a.startsWith(QStringLiteral("--pasta="))) {
            // Strips the 8 characters of --pasta=, so --pasta=/tmp/demo gives /tmp/demo. A bare
            // --pasta= gives an empty name, which the check below catches.
            pasta = a.mid(8);
        } else {
            erro << "Opção desconhecida: " << a << "\n\n" << QString::fromUtf8(Ajuda);
            return 2;
        }
    }
    if (pasta.isEmpty()) {
        erro << "Informe a pasta com --pasta.\n\n" << QString::fromUtf8(Ajuda);
        return 2;
    }

    QString falha;
    ResultadoDemo r;
    // Exit statuses are 2 for usage errors, 1 when creation fails (with the reason on stderr) and
    // 0 on success, when the paths, the city count, the time and the two passwords are printed.
    if (!CriarBancoDemo(pasta, &falha, substituir, &r)) {
        erro << falha << "\n";
        return 1;
    }
    saida << "Banco de demonstração criado: " << r.arquivoBanco << "\n"
          << "Configuração: " << r.arquivoIni << "\n"
          << "Esquema: " << r.pastaEsquema << "\n"
          << "Municípios: " << r.cidades << "\n"
          << "Tempo: " << r.milissegundos << " ms\n"
          << "Usuários: 001 ADMINISTRADOR DO SISTEMA (senha " << Demo::SenhaAdministrador
          << "), 007 JOAO DA SILVA (senha " << Demo::SenhaOperador << ")\n";
    return 0;
}
