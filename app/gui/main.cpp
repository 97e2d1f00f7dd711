// importa-conveniado: the import window.
#include "db/estado.h"
#include "db/memoria.h"
#include "db/operador.h"
#include "services/trataerro.h"
#include "shell/frm_imp_conveniado.h"
#include "shell/operadorjanelas.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <cstdio>
#include <cstring>

namespace {

const char* const Ajuda =
    "Uso: importa-conveniado [--help] [--version]\n"
    "\n"
    "Abre a janela \"Importa conveniado\": login com um usuário da gestão, escolha\n"
    "do tipo de importação e dos arquivos, \"Importar\".\n"
    "\n"
    "Configuração: KIVO2.INI na pasta de $KIVO_DIR (padrão /etc/kivo). Os logs de\n"
    "ocorrências ficam na pasta da aplicação ($KIVO_APP_DIR quando definida; senão\n"
    "~/.local/share/importa-conveniado).\n"
    "\n"
    "Para importar sem janela: importa-conveniado-lote --help.\n"
    "Página de manual: man importa-conveniado\n";

} // namespace

int main(int argc, char** argv)
{
    prepararMemoriaDoProcesso();
    // Answered before the window system is touched, so they work on a
    // machine without a display too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("importa-conveniado %s\n", TextoVersao().toUtf8().constData());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Ajuda, stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(TituloAplicacao());
    QApplication::setApplicationVersion(TextoVersao());
    // The icon the package installs in the hicolor theme; the style's own
    // where the program runs from a build folder.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("importa-conveniado"), app.style()->standardIcon(QStyle::SP_DriveHDIcon)));
    QGuiApplication::setDesktopFileName(QStringLiteral("importa-conveniado"));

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
