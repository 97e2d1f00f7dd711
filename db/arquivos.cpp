/*
 * Writes files so that a failure leaves either the old content or the new. SubstituirArquivo
 * replaces the whole file through a temporary file renamed over it, and overwrites it in place
 * when the folder refuses the temporary file. AcrescentarInteiro appends one line, preceded by a
 * header when the file is empty, and cuts the line off again when the write fails. A function set
 * with DefinirFalhaGravacaoInjetada can make a chosen step fail with a given errno; each step asks
 * it through injetada, which gives 0 when no function is set. Errors are returned as text built
 * from strerror.
 */
#include "db/arquivos.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FalhaGravacaoInjetada g_falha;

// errno of an injected failure of the step, 0 when none.
int injetada(EtapaGravacao etapa, const QString& caminho)
{
    return g_falha ? g_falha(etapa, caminho) : 0;
}

QString textoErro(int numero)
{
    return QString::fromLocal8Bit(std::strerror(numero));
}

// Retries on EINTR and goes on after short writes; a write of 0 bytes is reported as EIO so that
// the caller's errno always has a value.
bool escreverTudo(int fd, const char* dados, size_t tamanho)
{
    while (tamanho > 0) {
        const ssize_t n = ::write(fd, dados, tamanho);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        dados += n;
        tamanho -= size_t(n);
    }
    return true;
}

// pread from offset 0, independent of the descriptor's position; an error ends the read just like
// end of file, returning what was read so far.
QByteArray lerTudo(int fd)
{
    QByteArray r;
    char bloco[8192];
    off_t posicao = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, bloco, sizeof bloco, posicao);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        r.append(bloco, n);
        posicao += n;
    }
    return r;
}

// fsync of the folder makes the rename itself last; failures are ignored.
void sincronizarPasta(const QByteArray& pasta)
{
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The umask can only be read by setting it, so it is set to 0 and restored at once. Example: a
// umask of 022 gives 0644.
mode_t permissaoNova()
{
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return 0666 & ~mascara;
}

// The temporary file beside the target, renamed over it. `*errnoTemporario`
// is set when the folder did not take the temporary file at all.
bool substituirPorTemporario(const QString& caminho, const QByteArray& conteudo, const struct stat* antigo,
                             int* errnoTemporario, QString* erro)
{
    const QFileInfo info(caminho);
    const QByteArray destino = QFile::encodeName(info.absoluteFilePath());
    // Hidden and in the same folder as the target, so the rename stays on one file system and
    // replaces the target in a single step.
    QByteArray modelo = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";

    int fd = -1;
    // An injected failure sets errno as though mkostemp had failed.
    if (const int e = injetada(EtapaGravacao::CriarTemporario, caminho))
        errno = e;
    else
        fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    // Only this failure sets `*errnoTemporario`, which is what makes SubstituirArquivo try the
    // in-place write.
    if (fd < 0) {
        *errnoTemporario = errno;
        *erro = QStringLiteral("não foi possível criar um arquivo temporário na pasta %1: %2")
                    .arg(info.absolutePath(), textoErro(errno));
        return false;
    }

    // errno is saved first, because close and unlink may change it.
    const auto desistir = [&](const QString& etapa) {
        const int e = errno;
        ::close(fd);
        ::unlink(modelo.constData());
        *erro = etapa + QStringLiteral(": ") + textoErro(e);
        return false;
    };

    if (antigo) {
        // The replacement keeps who may read the file: a configuration
        // made private stays private.
        if (::fchown(fd, antigo->st_uid, antigo->st_gid) != 0 && ::geteuid() == 0)
            return desistir(QStringLiteral("não foi possível dar ao arquivo novo o dono do antigo"));
        // Masking with 07777 keeps the setuid, setgid and sticky bits with the permissions and
        // drops the file type.
        if (::fchmod(fd, antigo->st_mode & 07777) != 0)
            return desistir(QStringLiteral("não foi possível dar ao arquivo novo as permissões do antigo"));
    } else if (::fchmod(fd, permissaoNova()) != 0) {
        return desistir(QStringLiteral("não foi possível dar permissões ao arquivo novo"));
    }
    if (!escreverTudo(fd, conteudo.constData(), size_t(conteudo.size())))
        return desistir(QStringLiteral("não foi possível gravar o arquivo temporário"));
    // The data is flushed before the rename, so after a crash the name never points at a file
    // whose content never reached the disk.
    if (::fsync(fd) != 0)
        return desistir(QStringLiteral("não foi possível gravar o arquivo temporário"));
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(modelo.constData());
        *erro = QStringLiteral("não foi possível gravar o arquivo temporário: ") + textoErro(e);
        return false;
    }
    if (const int e = injetada(EtapaGravacao::Renomear, caminho)) {
        ::unlink(modelo.constData());
        *erro = QStringLiteral("não foi possível substituir o arquivo: ") + textoErro(e);
        return false;
    }
    // When the rename fails, the temporary file is removed and the target is left as it was.
    if (::rename(modelo.constData(), destino.constData()) != 0) {
        const int e = errno;
        ::unlink(modelo.constData());
        *erro = QStringLiteral("não foi possível substituir o arquivo: ") + textoErro(e);
        return false;
    }
    sincronizarPasta(QFile::encodeName(info.absolutePath()));
    return true;
}

// The whole content in one write over the old one; the old content goes
// back when the write falls short.
bool substituirNoLugar(const QString& caminho, const QByteArray& conteudo, QString* erro)
{
    const QByteArray nome = QFile::encodeName(caminho);
    const int fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *erro = QStringLiteral("o arquivo não pode ser gravado: ") + textoErro(errno);
        return false;
    }
    // The whole old content is held in memory so it can be written back.
    const QByteArray antigo = lerTudo(fd);
    ssize_t n = -1;
    if (const int e = injetada(EtapaGravacao::NoLugar, caminho))
        errno = e;
    else
        do
            n = ::pwrite(fd, conteudo.constData(), size_t(conteudo.size()), 0);
        while (n < 0 && errno == EINTR);
    // A short pwrite leaves errno unset, so ENOSPC is reported. After a partial write the old
    // bytes go back and the file is cut to its old size; whether that restore works is not
    // checked.
    if (n != ssize_t(conteudo.size())) {
        const int e = n < 0 ? errno : ENOSPC;
        if (n > 0) {
            ::pwrite(fd, antigo.constData(), size_t(antigo.size()), 0);
            ::ftruncate(fd, off_t(antigo.size()));
        }
        ::close(fd);
        *erro = QStringLiteral("não foi possível gravar o arquivo: ") + textoErro(e);
        return false;
    }
    // A shorter content leaves the old tail after it, which the truncate removes; if the truncate
    // fails, the old content is written back over the new.
    if (conteudo.size() < antigo.size() && ::ftruncate(fd, off_t(conteudo.size())) != 0) {
        const int e = errno;
        ::pwrite(fd, antigo.constData(), size_t(antigo.size()), 0);
        ::close(fd);
        *erro = QStringLiteral("não foi possível gravar o arquivo: ") + textoErro(e);
        return false;
    }
    ::fsync(fd);
    if (::close(fd) != 0) {
        *erro = QStringLiteral("não foi possível gravar o arquivo: ") + textoErro(errno);
        return false;
    }
    return true;
}

} // namespace

void DefinirFalhaGravacaoInjetada(FalhaGravacaoInjetada falha)
{
    g_falha = std::move(falha);
}

bool SubstituirArquivo(const QString& caminhoDado, const QByteArray& conteudo, QString* erro)
{
    // A link is followed: the file it names is replaced, the link stays.
    const QFileInfo info(caminhoDado);
    // A dangling link has an empty canonical path, so the link's own path is used and the rename
    // replaces the link itself.
    const QString caminho = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : caminhoDado;
    QString motivo;
    struct stat antigo {};
    const bool existe = ::stat(QFile::encodeName(caminho).constData(), &antigo) == 0;
    int errnoTemporario = 0;
    bool ok = substituirPorTemporario(caminho, conteudo, existe ? &antigo : nullptr, &errnoTemporario, &motivo);
    // The in-place write is tried only for an existing file whose folder refused the temporary
    // file; a failure at any later step is final.
    if (!ok && errnoTemporario != 0 && existe) {
        // A folder closed to new files, with the file itself open to writing.
        QString motivoNoLugar;
        ok = substituirNoLugar(caminho, conteudo, &motivoNoLugar);
        if (!ok)
            motivo += QStringLiteral("; ") + motivoNoLugar;
    }
    if (!ok && erro)
        *erro = motivo;
    return ok;
}

bool AcrescentarInteiro(const QString& caminho, const QByteArray& cabecalho, const QByteArray& linha, unsigned permissao,
                        QString* erro, int* errnoFalha)
{
    const auto falhou = [&](int e) {
        if (erro)
            *erro = textoErro(e);
        if (errnoFalha)
            *errnoFalha = e;
    };
    const QByteArray nome = QFile::encodeName(caminho);
    // O_APPEND sends every write to the current end, even with other writers; a new file gets
    // `permissao` as reduced by the umask.
    const int fd = ::open(nome.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode_t(permissao));
    if (fd < 0) {
        falhou(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        falhou(errno);
        ::close(fd);
        return false;
    }
    const off_t tamanhoAntes = st.st_size;
    // Whether the header is written depends on the size at open: a new or empty file gets the
    // header followed by the line.
    const QByteArray bytes = tamanhoAntes == 0 ? cabecalho + linha : linha;

    // One write; a short one (a full disk, a size limit) is followed by the
    // rest, which either completes the line or tells why it cannot be.
    ssize_t n = 0;
    // An injected failure skips the write loop, leaving n at 0, so nothing is truncated.
    int e = injetada(EtapaGravacao::Acrescentar, caminho);
    while (e == 0 && n < ssize_t(bytes.size())) {
        const ssize_t parte = ::write(fd, bytes.constData() + n, size_t(bytes.size() - n));
        if (parte < 0 && errno == EINTR)
            continue;
        if (parte <= 0)
            e = parte < 0 ? errno : EIO;
        else
            n += parte;
    }
    if (e != 0) {
        // Part of the line is cut off again, unless another writer has
        // appended since.
        if (n > 0 && ::fstat(fd, &st) == 0 && st.st_size == tamanhoAntes + n)
            ::ftruncate(fd, tamanhoAntes);
        ::close(fd);
        falhou(e);
        return false;
    }
    e = injetada(EtapaGravacao::Fechar, caminho);
    if (e != 0)
        ::close(fd);
    else if (::close(fd) != 0)
        e = errno;
    if (e != 0) {
        // Some file systems report a lost write only here; what reached the
        // file may be any part of the line.
        if (::stat(nome.constData(), &st) == 0 && st.st_size == tamanhoAntes + n)
            ::truncate(nome.constData(), tamanhoAntes);
        falhou(e);
        return false;
    }
    return true;
}
