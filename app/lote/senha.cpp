/*
 * Reads a password through a single POSIX descriptor: it opens the file, checks with fstat that it
 * is a regular file others cannot read, reads a little over TamanhoMaximo bytes at most, keeps the
 * first line and zeroes its byte buffers. ArquivoCredencialSenha only finds the credential file's
 * path, which is then given to LerSenhaDeArquivo.
 */
#include "app/lote/senha.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A password is a line; anything longer than this is not a password file.
constexpr qsizetype TamanhoMaximo = 4096;

QString textoErrno(int numero)
{
    return QString::fromLocal8Bit(std::strerror(numero));
}

} // namespace

std::optional<QString> LerSenhaDeArquivo(const QString& caminho, QString* erro)
{
    const auto falhar = [&](const QString& texto) -> std::optional<QString> {
        if (erro)
            *erro = texto;
        return std::nullopt;
    };
    // The checks are made on the descriptor that is then read, so the file
    // cannot be swapped between the two.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return falhar(QStringLiteral("Não foi possível abrir o arquivo de senha %1: %2.").arg(caminho, textoErrno(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved before close, which may overwrite it before the message is built.
        const int e = errno;
        ::close(fd);
        return falhar(QStringLiteral("Não foi possível ler o arquivo de senha %1: %2.").arg(caminho, textoErrno(e)));
    }
    // O_NONBLOCK in the open keeps a FIFO or device from blocking the open itself; this test is
    // what then refuses it.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return falhar(QStringLiteral("O arquivo de senha %1 não é um arquivo comum.").arg(caminho));
    }
    // Only the bit for other users is refused: a group-readable file such as mode 0640 passes.
    if (st.st_mode & S_IROTH) {
        ::close(fd);
        return falhar(QStringLiteral("O arquivo de senha %1 pode ser lido por qualquer usuário (permissões %2); "
                                     "a senha não foi lida. Deixe-o legível só pelo dono e pelo grupo: chmod 600 %1")
                          .arg(caminho)
                          .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    }
    QByteArray conteudo;
    char bloco[1024];
    // Reads in 1024-byte blocks until end of file, retrying a read interrupted by a signal; the
    // size test after each append stops at the first block that takes the total past 4096 bytes.
    for (;;) {
        const ssize_t n = ::read(fd, bloco, sizeof bloco);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return falhar(QStringLiteral("Não foi possível ler o arquivo de senha %1: %2.").arg(caminho, textoErrno(e)));
        }
        if (n == 0)
            break;
        conteudo.append(bloco, n);
        if (conteudo.size() > TamanhoMaximo) {
            ::close(fd);
            return falhar(QStringLiteral("O arquivo de senha %1 é grande demais para conter só uma senha.").arg(caminho));
        }
    }
    ::close(fd);
    // Only the first line counts, and a CRLF ending loses its \r too; an empty file gives an empty
    // password, not nullopt.
    const qsizetype fim = conteudo.indexOf('\n');
    QByteArray linha = fim >= 0 ? conteudo.left(fim) : conteudo;
    if (linha.endsWith('\r'))
        linha.chop(1);
    const QString senha = QString::fromUtf8(linha);
    // Nothing of the password stays in the buffers read.
    conteudo.fill('\0');
    linha.fill('\0');
    return senha;
}

QString ArquivoCredencialSenha()
{
    // Empty when the variable is unset or no file of that name exists in its folder.
    const QString pasta = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (pasta.isEmpty())
        return {};
    const QString caminho = QDir(pasta).filePath(NomeCredencialSenha);
    return QFileInfo::exists(caminho) ? caminho : QString();
}
