/*
 * Supports the generic search without drawing it. The caller fills the shared EstadoPesquisa and a
 * ParametrosPesquisa. MontarCondicaoPesquisa builds the WHERE text, ExecutarPesquisa loads rows
 * into the global RsConsulta, CelulasLinha formats a row, and DefinirRetornosLinha copies the
 * chosen cells back into the shared state. DefinicaoColunas and TextoCabecalhoGrade read the same
 * layout text.
 */
#include "services/consulta.h"

#include "db/estado.h"
#include "db/sql.h"
#include "jobs/campos.h"

#include <QDate>
#include <QDateTime>

// Empties ItensSelecionados outright, unlike itensNenhum, which leaves the single row holding "0".
void EstadoPesquisa::limparRetornos()
{
    RetornoPesq1.clear();
    RetornoPesq2.clear();
    RetornoPesq3.clear();
    RetornoPesq4.clear();
    ItensSelecionados.clear();
}

EstadoPesquisa& Pesquisa()
{
    // One state for the whole process, built on the first call; the caller and the dialog read and
    // write the same object.
    static EstadoPesquisa estado;
    return estado;
}

QString RetiraNumeros(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            r += c;
    return r;
}

QList<ColunaGrade> DefinicaoColunas(const QString& cabecalho)
{
    QList<ColunaGrade> colunas;
    if (cabecalho.isEmpty())
        return colunas;
    const QStringList partes = cabecalho.split(u',');
    for (const QString& parte : partes) {
        ColunaGrade coluna;
        const qsizetype abre = parte.indexOf(u'(');
        QString texto = abre >= 0 ? parte.left(abre) : parte;
        if (abre >= 0)
            coluna.largura = int(ValorNumerico(parte.mid(abre + 1)));
        // Padded to the width plus one, at least one blank added; the mark
        // then goes, leaving exactly the width when there was one.
        const qsizetype alvo = qMax<qsizetype>(coluna.largura + 1, texto.size() + 1);
        // For "> Código(10)", the text "> Código" (8 characters) is padded to 11. Removing the
        // mark leaves " Código" plus blanks, 10 characters, aligned right.
        texto = texto.leftJustified(alvo, u' ');
        if (texto.startsWith(u'<')) {
            coluna.alinhamento = AlinhamentoColuna::Esquerda;
            texto.remove(0, 1);
        } else if (texto.startsWith(u'>')) {
            coluna.alinhamento = AlinhamentoColuna::Direita;
            texto.remove(0, 1);
        }
        coluna.legenda = texto;
        colunas << coluna;
    }
    return colunas;
}

QString TextoCabecalhoGrade(const QString& cabecalho)
{
    QString texto = cabecalho;
    texto.replace(u',', u'\t');
    for (const QChar c : {u'(', u')', u'>', u'<'})
        texto.remove(c);
    // Digits go everywhere, captions included: "> Código(10),< Operador(35)" becomes " Código", a
    // tab, then " Operador".
    return RetiraNumeros(texto);
}

DocumentoDigitado ReescreverDocumento(const QString& texto)
{
    DocumentoDigitado d;
    d.texto = texto;
    const QString digitos = ExtraiDigitos(texto);
    // Any other count of digits leaves the text as typed, with ativo false and digitos empty. When
    // ExtraiDigitos gives 12345678901, the box shows 123456789-01.
    if (digitos.size() == 11) {
        d.ativo = true;
        d.texto = digitos.left(9) + u'-' + digitos.mid(9, 2);
    } else if (digitos.size() == 14) {
        d.ativo = true;
        d.texto = digitos.left(8) + u'/' + digitos.mid(8, 4) + u'-' + digitos.mid(12, 2);
    }
    if (d.ativo)
        d.digitos = digitos;
    return d;
}

bool EhOperadorEntre(const QString& operador)
{
    return operador.trimmed().toUpper() == u"BETWEEN";
}

CondicaoPesquisa MontarCondicaoPesquisa(const CampoPesquisa& campo, const QString& texto, bool iniciandoCom,
                                        const QString& digitos, const QString& data1, const QString& data2,
                                        const QString& criterio)
{
    const QString operador = campo.operador.trimmed().toUpper();
    const QString& c = campo.coluna;
    QString condicao;
    if (operador == u"BETWEEN") {
        QVariant d1(data1), d2(data2);
        condicao = c + u' ' + operador + u' ' + DataBanco(&d1) + QStringLiteral(" AND ") + DataBanco(&d2);
    } else if (operador == u"LIKE") {
        const QString padrao = iniciandoCom ? texto + u'%' : u'%' + texto + u'%';
        condicao = c + u' ' + operador + u' ' + TextoSql(padrao);
        // The parentheses keep the OR inside this field's alternative when a fixed criterion is
        // joined with And below.
        if (!digitos.isEmpty())
            condicao = u'(' + condicao + QStringLiteral(" OR ") + c + u' ' + operador + u' ' + TextoSql(u'%' + digitos + u'%') + u')';
    }

    CondicaoPesquisa r;
    // An operator other than LIKE or BETWEEN adds nothing: the fixed criterion alone is the
    // condition, and no order is set.
    if (condicao.isEmpty()) {
        r.condicao = criterio;
        return r;
    }
    r.ordem = c;
    r.condicao = criterio.isEmpty() ? condicao : criterio + QStringLiteral(" And ") + condicao;
    return r;
}

QString TextoQuantidadeRegistros(int registros)
{
    // Six digits padded with zeros: 12 gives 000012.
    return QStringLiteral("Números de registros encontrados..: ") + QStringLiteral("%1").arg(registros, 6, 10, QLatin1Char('0'));
}

QString TextoTempoProcesso(const QTime& inicio, const QTime& fim)
{
    int segundos = (inicio.isValid() && fim.isValid()) ? inicio.secsTo(fim) : 0;
    // From 23:59:58 to 00:00:01, secsTo gives -86397; adding a day gives 3 seconds, shown as
    // 00:00:03. An invalid time counts as 0.
    if (segundos < 0)
        segundos += 24 * 3600; // across midnight
    return QStringLiteral("Tempo do processo: ") + QTime(0, 0).addSecs(segundos).toString(QStringLiteral("hh:mm:ss"));
}

QTime HoraServidor()
{
    QVariant valor;
    DataBanco(&valor, true);
    // A QDateTime gives its time; text is read from its first 19 characters as an ISO date and
    // time; anything else falls back to the local clock.
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().time();
    if (valor.typeId() == QMetaType::QString) {
        const QDateTime dh = QDateTime::fromString(valor.toString().left(19), Qt::ISODate);
        if (dh.isValid())
            return dh.time();
    }
    return QTime::currentTime();
}

bool ExecutarPesquisa(const ParametrosPesquisa& p, const CondicaoPesquisa& condicao)
{
    Registros& rs = Global().RsConsulta;
    // RsConsulta is global and shared by every search, so it is reset before each SELECT.
    rs.limpar();
    return Selecionar(rs, p.Tabela_Grid, p.Campos_Grid, condicao.condicao, condicao.ordem, true, false);
}

namespace {
QString textoCelula(const QVariant& v)
{
    if (EhNulo(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dh = v.toDateTime();
        // A date and time at exactly midnight is shown as the date alone.
        return dh.time() == QTime(0, 0) ? dh.date().toString(QStringLiteral("dd/MM/yyyy"))
                                        : dh.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
    // Fifteen significant digits show 0.1 as 0.1 rather than its binary expansion.
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}
} // namespace

QStringList CelulasLinha(const Registros& rs, int linha)
{
    QStringList celulas;
    // A row outside the result gives no cells rather than failing.
    if (linha < 0 || linha >= rs.contagem())
        return celulas;
    for (const QVariant& v : rs.linhas().at(linha))
        celulas << textoCelula(v);
    return celulas;
}

void DefinirRetornosLinha(const QStringList& celulas, const QString& col1, const QString& col2)
{
    EstadoPesquisa& p = Pesquisa();
    // A column number beyond the row reads as an empty text through QStringList::value.
    const int c1 = int(ValorNumerico(col1));
    if (col2.isEmpty()) {
        p.RetornoPesq1 = celulas.value(c1).trimmed();
        return;
    }
    // With Col2 given, the first two values stay untrimmed. The third and fourth come from grid
    // columns 2 and 3 whatever Col1 and Col2 say, and keep their earlier values when the row is
    // shorter.
    const int c2 = int(ValorNumerico(col2));
    p.RetornoPesq1 = celulas.value(c1);
    p.RetornoPesq2 = celulas.value(c2);
    // The third and fourth columns, when the grid has them.
    if (celulas.size() > 2)
        p.RetornoPesq3 = celulas.value(2);
    if (celulas.size() > 3)
        p.RetornoPesq4 = celulas.value(3);
}
