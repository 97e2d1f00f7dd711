/*
 * Reads and rewrites INI files held in Windows-1252. The bytes are decoded and split into lines
 * without their CR, then scanned for "[section]" headers and "key=value" lines, with names
 * compared without regard to case. LerIniDoConteudo returns the first matching value, trimmed,
 * unquoted and cut to TamanhoMaximoValor characters. AlterarIni rebuilds the whole text with one
 * key replaced or added and CRLF line ends. GravarIniChaves applies it once per key, then replaces
 * the file and bumps a generation counter.
 */
#include "db/ini.h"

#include <atomic>

#include "db/arquivos.h"
#include "db/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Goes up on every GravarIniChaves, whether the write succeeded or not, so a reader comparing
// GeracaoIni values learns the file may have changed.
std::atomic<unsigned long long> g_geracaoIni{0};


constexpr int TamanhoMaximoValor = 999;

QByteArray lerArquivo(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Example: "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the empty last one is dropped and the CRs
// cut, leaving "a" and "b".
QStringList dividirLinhas(const QByteArray& conteudo)
{
    if (conteudo.isEmpty())
        return {};
    const QString texto = DecodificarCp1252(conteudo);
    QStringList linhas = texto.split(u'\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    for (QString& l : linhas)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return linhas;
}

// The name is the trimmed text between "[" and the first "]"; anything after the "]" is ignored,
// so "[ Banco ] x" gives "Banco".
bool ehSecao(const QString& linha, QString* nome)
{
    const QString t = linha.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const int fim = t.indexOf(u']');
    if (fim < 0)
        return false;
    *nome = t.mid(1, fim - 1).trimmed();
    return true;
}

// The key ends at the first "=", so a value may hold more "=". A key that is empty or begins with
// ";" (a comment) is refused, though valor has already been written.
bool ehChave(const QString& linha, QString* chave, QString* valor)
{
    const int igual = linha.indexOf(u'=');
    if (igual < 0)
        return false;
    *chave = linha.left(igual).trimmed();
    if (valor)
        *valor = linha.mid(igual + 1).trimmed();
    return !chave->isEmpty() && !chave->startsWith(u';');
}

} // namespace

QString LerIni(const QString& secao, const QString& chave, const QString& arquivo)
{
    return LerIniDoConteudo(secao, chave, lerArquivo(arquivo));
}

QString LerIniDoConteudo(const QString& secao, const QString& chave, const QByteArray& conteudo)
{
    const QStringList linhas = dividirLinhas(conteudo);
    bool naSecao = false;
    for (const QString& linha : linhas) {
        QString nome;
        if (ehSecao(linha, &nome)) {
            // A later header of the same name turns the search on again, so duplicate sections are
            // all searched and the first match wins.
            naSecao = nome.compare(secao, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (naSecao && ehChave(linha, &k, &v) && k.compare(chave, Qt::CaseInsensitive) == 0) {
            // A value in matching quotes loses them, as the profile reader does.
            if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
                v = v.mid(1, v.size() - 2);
            return v.left(TamanhoMaximoValor);
        }
    }
    return {};
}

QByteArray AlterarIni(const QByteArray& conteudo, const QString& secao, const QString& chave, const QString& valor)
{
    QStringList linhas = dividirLinhas(conteudo);
    int inicioSecao = -1;
    // The scan stops at the header after the first matching section, so a duplicate section
    // further down is never changed.
    int fimSecao = linhas.size(); // index after the section's last line
    for (int i = 0; i < linhas.size(); ++i) {
        QString nome;
        if (ehSecao(linhas[i], &nome)) {
            if (inicioSecao >= 0) {
                fimSecao = i;
                break;
            }
            if (nome.compare(secao, Qt::CaseInsensitive) == 0)
                inicioSecao = i;
        }
    }
    // The reader trims the value and takes off one pair of quotes around it;
    // a value it would change that way (a scrambled one can begin and end
    // with anything) is written inside a pair of quotes of its own.
    QString escrito = valor;
    const bool entreAspas = valor.size() >= 2
        && ((valor.startsWith(u'"') && valor.endsWith(u'"')) || (valor.startsWith(u'\'') && valor.endsWith(u'\'')));
    // Example: " x" is written as "\" x\""; the reader trims it, takes off the quotes and gets "
    // x" back.
    if (entreAspas || valor.trimmed().size() != valor.size())
        escrito = u'"' + valor + u'"';
    const QString novaLinha = chave + u'=' + escrito;
    if (inicioSecao < 0) {
        // A new section is set off from the text before it by one blank line.
        if (!linhas.isEmpty() && !linhas.last().trimmed().isEmpty())
            linhas << QString();
        linhas << (u'[' + secao + u']') << novaLinha;
    } else {
        int substituir = -1;
        int ultimaChave = inicioSecao;
        for (int i = inicioSecao + 1; i < fimSecao; ++i) {
            QString k;
            if (ehChave(linhas[i], &k, nullptr)) {
                ultimaChave = i;
                if (substituir < 0 && k.compare(chave, Qt::CaseInsensitive) == 0)
                    substituir = i;
            }
        }
        if (substituir >= 0) {
            // The key keeps the spelling the file gave it.
            QString existente;
            ehChave(linhas[substituir], &existente, nullptr);
            linhas[substituir] = existente + u'=' + escrito;
        } else {
            // The key goes after the section's last key, ahead of trailing blank or comment lines,
            // or right after the header when the section has none.
            linhas.insert(ultimaChave + 1, novaLinha);
        }
    }

    return CodificarCp1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool GravarIni(const QString& secao, const QString& chave, const QString& valor, const QString& arquivo)
{
    return GravarIniChaves(secao, {{chave, valor}}, arquivo);
}

bool GravarIniChaves(const QString& secao, const QList<QPair<QString, QString>>& valores, const QString& arquivo,
                     QString* erro)
{
    QByteArray conteudo = lerArquivo(arquivo);
    for (const auto& [chave, valor] : valores)
        conteudo = AlterarIni(conteudo, secao, chave, valor);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    const bool ok = SubstituirArquivo(arquivo, conteudo, erro);
    g_geracaoIni.fetch_add(1, std::memory_order_relaxed);
    return ok;
}

unsigned long long GeracaoIni()
{
    return g_geracaoIni.load(std::memory_order_relaxed);
}

QString DiretorioWindows()
{
    QString dir = qEnvironmentVariable("KIVO_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral("/etc/kivo");
    // Trailing separators are cut, but a lone "/" stays.
    while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\')))
        dir.chop(1);
    return dir;
}

// Reads an optional sign and the digits that follow, stopping at the first other character: "
// -12ab" gives -12, and text with no digits gives 0.
long long ValorNumericoInicial(const QString& texto)
{
    const QString t = texto.trimmed();
    int i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negativo = t[i] == u'-';
        ++i;
    }
    long long valor = 0;
    bool algum = false;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        algum = true;
        // Once the value reaches 10^17 further digits are skipped, so the multiplication can never
        // exceed the range of long long.
        if (valor < 100000000000000000LL)
            valor = valor * 10 + (t[i].unicode() - u'0');
    }
    if (!algum)
        return 0;
    return negativo ? -valor : valor;
}
