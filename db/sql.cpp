/*
 * Builds SQL statements from table names, columns, conditions and records, and runs them on the
 * global connection through a few paths. inserir runs a statement once and leaves any failure in
 * Err(). alterar hands a failure to TratarFalha and repeats the statement when the handler says
 * so. selecionar also retries generic failures by itself, and selecionaValor returns a failure
 * inside a ResultadoBusca. Each path sets Global().UltimoSql, writes the statement to the query
 * log and clears Err() before it runs. The batch helpers split large work by the servers' limits
 * and number each item with KIVO_N so that the rows can be filed back to it. The date and time
 * helpers build literals for the product named by TipoBanco.
 */
#include "db/sql.h"

#include "db/erro.h"
#include "db/estado.h"
#include "db/logsistema.h"
#include "db/operador.h"


#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

namespace {
// How many extra times selecionar repeats a statement that ended in CodigoErro::FalhaGenerica, and
// the pause in seconds before each repeat. DefinirTentativasFalhaGenerica replaces both for the
// whole process.
int g_tentativas = 10;
double g_pausa = 1.0;

// VB-style date format ("mm/dd/yyyy") to Qt's ("MM/dd/yyyy").
QString formatoQt(const QString& formato)
{
    QString f = formato;
    // Every "mm" is replaced, so "dd/mm/yyyy" becomes "dd/MM/yyyy".
    f.replace(QStringLiteral("mm"), QStringLiteral("MM"));
    return f;
}

QDate comoData(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    default: break;
    }
    // Text is read first by its first ten characters, which hold a full day-first or year-first
    // date even when a time follows. When those ten characters end inside the time, as with a
    // one-digit day and month, the text before the first space is tried instead.
    const QString t = v.toString().trimmed();
    QDate d = LerData(t.left(10));
    if (!d.isValid())
        d = LerData(t.section(u' ', 0, 0));
    return d;
}

QTime comoHora(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QTime: return v.toTime();
    case QMetaType::QDateTime: return v.toDateTime().time();
    default: break;
    }
    const QString t = v.toString().trimmed();
    // The hour may have one digit and the seconds may be absent: "7:05" reads as 07:05:00.
    // Anything else gives an invalid time.
    QTime h = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!h.isValid())
        h = QTime::fromString(t, QStringLiteral("H:mm"));
    return h;
}

QString textoData(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    const QDate d = comoData(v);
    // A value that cannot be read as a date comes back as its own text, unchanged.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
}
} // namespace

void DefinirTentativasFalhaGenerica(int tentativas, double pausaSegundos)
{
    g_tentativas = tentativas;
    g_pausa = pausaSegundos;
}

QString TextoSql(const QString& texto)
{
    QString r = texto;
    // Each quote is doubled and the whole text is wrapped in quotes: it's becomes 'it''s'.
    r.replace(u'\'', QStringLiteral("''"));
    return u'\'' + r + u'\'';
}

QString NumeroSql(qint64 valor)
{
    return QString::number(valor);
}

QString NumeroSql(double valor)
{
    // The range test comes first: converting a double beyond qint64 (a
    // 99999999999999999999 typed in a file) is undefined behaviour.
    if (qAbs(valor) < 1e15 && valor == qint64(valor))
        return QString::number(qint64(valor));
    // Every other value is written with ten fixed decimals and the trailing zeros are cut. 2.5
    // gives "2.5000000000" and then "2.5". 1e20 gives a plain run of digits. -0.00000000001 gives
    // "-0.0000000000", then "-0", which the last test turns into "0".
    QString t = QString::number(valor, 'f', 10);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    if (t == u"-0")
        t = QStringLiteral("0");
    return t;
}

ResultadoBusca ResultadoBusca::achado(const QVariant& valor)
{
    ResultadoBusca r;
    r.m_situacao = Situacao::Achou;
    r.m_valor = valor;
    return r;
}

ResultadoBusca ResultadoBusca::naoAchado()
{
    return ResultadoBusca();
}

ResultadoBusca ResultadoBusca::falha(const ErroPendente& erro)
{
    ResultadoBusca r;
    r.m_situacao = Situacao::Falhou;
    r.m_erro = erro;
    // A failure without a number would read as no failure at all.
    if (!r.m_erro.existe())
        r.m_erro.definir(CodigoErro::ComandoRejeitado, QStringLiteral("Consulta"),
                         QStringLiteral("A consulta falhou sem descrição do banco de dados."));
    return r;
}

qint64 ResultadoBusca::inteiro() const
{
    // Truncated toward zero after the numeric scan: "12.9" gives 12, and a value that reads as
    // null gives 0.
    return qint64(ValorNumerico(valorOuVazio()));
}

namespace {

// One statement, as text or with bound values: what each helper runs.
struct Comando {
    // Exactly one of the two pointers is set. Neither is owned, so the statement must outlive the
    // Comando, which each helper builds on the stack from a local.
    const QString* texto = nullptr;
    const ComandoSql* preparado = nullptr;

    QString literal() const { return texto ? *texto : preparado->literal(); }
    bool executar() const
    {
        return texto ? Global().Conexao.executar(*texto) : Global().Conexao.executar(*preparado);
    }
    bool consultar(Registros& rs) const
    {
        return texto ? Global().Conexao.consultar(*texto, rs) : Global().Conexao.consultar(*preparado, rs);
    }
    bool consultarValor(QVariant& v) const
    {
        return texto ? Global().Conexao.consultarValor(*texto, v) : Global().Conexao.consultarValor(*preparado, v);
    }
};

// Runs the statement once, with no repeat and no error handler, so a failure stays in Err() for
// the caller. The batch inserts and the batch updates also go through here.
bool inserir(const Comando& c)
{
    Global().UltimoSql = c.literal();
    GravaLogSistema(Global().UltimoSql);
    Err().limpar();
    return c.executar();
}

bool alterar(const Comando& c)
{
    Global().UltimoSql = c.literal();
    GravaLogSistema(Global().UltimoSql);
    // The log gets the statement only once, however many times it is repeated. Err() is cleared
    // before each attempt, so only the last failure is left in it.
    for (;;) {
        Err().limpar();
        if (c.executar())
            return true;
        // A true answer from the error handler runs the statement again; false gives up and leaves
        // the failure in Err().
        if (!TratarFalha(true, true, false))
            return false;
    }
}

// `mostrarFalha`: a failure goes to the error handler (Selecionar);
// otherwise it is handed back for the caller to decide (SelecionarLinhas).
ResultadoBusca selecionar(Registros& rs, const Comando& select, bool leituraSuja, bool semTempoLimite, bool mostrarFalha)
{
    ConexaoBanco& c = Global().Conexao;
    const QString textoSelect = select.literal();
    // UltimoSql and the query log get the dialect's read-uncommitted text, while the select
    // actually sent stays as built, with its bound values.
    const QString sql = leituraSuja ? c.dialeto().textoLeituraSuja(textoSelect) : textoSelect;
    // Under read-uncommitted isolation the select runs between the
    // statements that set it up and end it; the select itself keeps its
    // bound values.
    QStringList antes, depois;
    if (leituraSuja) {
        const QStringList comandos = c.dialeto().comandosLeituraSuja(textoSelect);
        // The dialect's list holds the select itself: what comes before it sets up the isolation
        // and what follows ends it. When the select is not in the list, neither part runs.
        const qsizetype i = comandos.indexOf(textoSelect);
        antes = comandos.mid(0, i < 0 ? 0 : i);
        depois = i < 0 ? QStringList() : comandos.mid(i + 1);
    }

    int falhasGenericas = 0;
    for (;;) {
        // The time limit is set before every attempt and put back to 60 afterwards, whether or not
        // the attempt worked. semTempoLimite passes 0 instead of 500.
        c.definirTempoLimite(semTempoLimite ? 0 : 500);
        Global().UltimoSql = sql;
        GravaLogSistema(sql);
        Err().limpar();
        bool ok = true;
        // Once a statement fails, every later one in the same attempt is skipped, including the
        // ones after the select.
        for (const QString& comando : std::as_const(antes))
            if (ok)
                ok = c.executar(comando);
        if (ok)
            ok = select.consultar(rs);
        for (const QString& comando : std::as_const(depois))
            if (ok)
                ok = c.executar(comando);
        c.definirTempoLimite(60);
        if (ok)
            return rs.eof() ? ResultadoBusca::naoAchado() : ResultadoBusca::achado();
        // The rows are dropped so that a failed attempt leaves nothing that could be read as
        // found.
        rs.limpar();
        // With the defaults this allows up to eleven attempts, with about ten seconds of pauses,
        // before the failure is handed on.
        if (Err().numero == CodigoErro::FalhaGenerica && falhasGenericas < g_tentativas) {
            ++falhasGenericas;
            Aguarda(g_pausa);
            continue;
        }
        if (!mostrarFalha) {
            const ResultadoBusca falha = ResultadoBusca::falha(Err());
            Err().limpar();
            return falha;
        }
        if (!TratarFalha(true, false, false))
            return ResultadoBusca::naoAchado();
        // The handler asked for a repeat, so the count of generic retries starts over.
        falhasGenericas = 0;
    }
}

ResultadoBusca selecionaValor(const Comando& c)
{
    Global().UltimoSql = c.literal();
    GravaLogSistema(Global().UltimoSql);
    Err().limpar();
    QVariant valor;
    if (!c.consultarValor(valor)) {
        // The failure travels in the answer; nothing is left pending for a
        // caller that takes it as "nothing".
        const ResultadoBusca falha = ResultadoBusca::falha(Err());
        Err().limpar();
        return falha;
    }
    // A NULL answer, such as MAX over no rows, reads as not found rather than as a value.
    if (EhNulo(valor))
        return ResultadoBusca::naoAchado();
    return ResultadoBusca::achado(valor);
}

} // namespace

bool Inserir(const QString& tabela, const QStringList& campos, const QStringList& valores)
{
    // The first column and its value always go in. A later column whose value counts as omitted is
    // left out together with its value, so the table's default applies to it. Past the end of
    // `valores`, a value reads as an empty string.
    QString colunas = QStringLiteral("Insert Into ") + tabela + u'(' + campos.value(0);
    QString vals = QStringLiteral(") Values (") + valores.value(0);
    for (qsizetype i = 1; i < campos.size(); ++i) {
        const QString v = valores.value(i);
        if (RegistroSql::valorOmitido(v))
            continue;
        colunas += u',' + campos[i];
        vals += u',' + v;
    }
    const QString sql = colunas + vals + u')';
    return inserir({&sql, nullptr});
}

bool AjustarParaInserir(const QString& tabela, RegistroSql& registro)
{
    // The record as given is stored for the error handler before any adjustment. The adjustment
    // works on a copy, so a refusal leaves `registro` as it came.
    Global().CamposSql = registro.campos();
    Global().ValoresSql = registro.valoresLiterais();
    RegistroSql ajustado = registro;
    if (!Global().Conexao.ajustarAoTipo(tabela, ajustado)) {
        // Refused by the column types before reaching the server: the statement is logged as it
        // would have run, and nothing is sent.
        Global().UltimoSql = registro.comandoInsercao(tabela).literal();
        GravaLogSistema(Global().UltimoSql);
        return false;
    }
    registro = std::move(ajustado);
    return true;
}

bool Inserir(const QString& tabela, const RegistroSql& registro)
{
    RegistroSql ajustado = registro;
    if (!AjustarParaInserir(tabela, ajustado))
        return false;
    const ComandoSql c = ajustado.comandoInsercao(tabela);
    return inserir({nullptr, &c});
}

bool InserirVarios(const QString& tabela, const QList<RegistroSql>& registros, const ComandoSql& antes)
{
    // SQL Server's limits for one statement: 1,000 rows in a VALUES list
    // and 2,100 parameters.
    constexpr qsizetype MaximoLinhas = 1000;
    constexpr qsizetype MaximoValores = 2100;
    qsizetype i = 0;
    while (i < registros.size()) {
        // Consecutive records of the same columns go together; a column
        // one of them leaves out (an empty value) takes DEFAULT in its row,
        // which is what leaving it out of the statement gives it.
        const QStringList& campos = registros[i].campos();
        qsizetype fim = i;
        qsizetype valores = 0;
        // A run ends at a change of columns, at 1,000 rows, or when the next row's bound values
        // would pass 2,100; the first row is always taken. With 7 bound values per row, 300 rows
        // make 2,100 and the 301st starts the next statement.
        while (fim < registros.size() && fim - i < MaximoLinhas && registros[fim].campos() == campos) {
            const qsizetype vinculados = registros[fim].linhaInsercao().valoresVinculados().size();
            if (fim > i && valores + vinculados > MaximoValores)
                break;
            valores += vinculados;
            ++fim;
        }
        QList<bool> usada(campos.size(), false);
        for (qsizetype r = i; r < fim; ++r)
            for (qsizetype k = 0; k < campos.size(); ++k)
                usada[k] = usada[k] || k == 0 || !RegistroSql::valorOmitido(registros[r].valores()[k].textoLiteral());
        QStringList colunas;
        for (qsizetype k = 0; k < campos.size(); ++k)
            if (usada[k])
                colunas << campos[k];
        ComandoSql c = ComandoSql(QStringLiteral("Insert Into ") + tabela + u'(' + colunas.join(u',') + QStringLiteral(") Values "));
        for (qsizetype r = i; r < fim; ++r) {
            QStringList marcas;
            QList<ValorSql> vals;
            for (qsizetype k = 0; k < campos.size(); ++k) {
                if (!usada[k])
                    continue;
                const ValorSql& v = registros[r].valores()[k];
                // Column 0 is never replaced by DEFAULT, even when its value counts as omitted.
                if (k > 0 && RegistroSql::valorOmitido(v.textoLiteral())) {
                    marcas << QStringLiteral("DEFAULT");
                } else {
                    marcas << QStringLiteral("?");
                    vals << v;
                }
            }
            c += ComandoSql((r > i ? QStringLiteral(",(") : QStringLiteral("(")) + marcas.join(u',') + u')', vals);
        }
        i = fim;
        // `antes` is put in front of the last statement only, so it runs once, together with the
        // final batch.
        if (i >= registros.size() && !antes.vazio())
            c = antes + ComandoSql(QStringLiteral("; ")) + c;
        // A failure stops the loop here; the batches already sent are not undone by this function.
        if (!inserir({nullptr, &c}))
            return false;
    }
    return true;
}

bool Alterar(const QString& tabela, const QStringList& campos, const QStringList& valores, const QString& condicao)
{
    // Without a condition every row of the table is updated. The values are used as SQL text
    // exactly as given, with no quoting added.
    QString sql = QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + campos.value(0) + QStringLiteral(" = ") + valores.value(0);
    for (qsizetype i = 1; i < campos.size(); ++i)
        sql += u',' + campos[i] + QStringLiteral(" = ") + valores.value(i);
    if (!condicao.isEmpty())
        sql += QStringLiteral(" Where ") + condicao;
    return alterar({&sql, nullptr});
}

bool Alterar(const QString& tabela, const RegistroSql& registro, const ComandoSql& condicao)
{
    Global().CamposSql = registro.campos();
    Global().ValoresSql = registro.valoresLiterais();
    RegistroSql ajustado = registro;
    if (!Global().Conexao.ajustarAoTipo(tabela, ajustado)) {
        // Refused as the server would refuse the statement: the error
        // handler, like any failed UPDATE.
        Global().UltimoSql = registro.comandoAlteracao(tabela, condicao).literal();
        GravaLogSistema(Global().UltimoSql);
        // The handler runs so the failure is shown, and the answer is false whatever the handler
        // returns.
        return TratarFalha(true, false, false) && false;
    }
    const ComandoSql c = ajustado.comandoAlteracao(tabela, condicao);
    return alterar({nullptr, &c});
}

namespace {
bool alterarMesmoFormato(const QString& tabela, const QList<AlteracaoLinha>& linhas, const ComandoSql& antes);
}

bool AlterarVarios(const QString& tabela, const QList<AlteracaoLinha>& linhas, const ComandoSql& antes)
{
    ConexaoBanco& conexao = Global().Conexao;
    const Dialeto& dialeto = conexao.dialeto();
    // Rows of one shape go together, shapes in the order they first came:
    // each row is named once, so no change depends on another's order.
    QStringList formatos;
    QHash<QString, QList<AlteracaoLinha>> porFormato;
    for (const AlteracaoLinha& l : linhas) {
        // The shape key joins the key columns, the value columns and the appended columns with
        // ';'. Two rows share a statement only when all three lists match, in the same order.
        const QString formato = l.chave.campos().join(u',') + u';' + l.valores.campos().join(u',') + u';' + l.anexar.join(u',');
        auto it = porFormato.find(formato);
        if (it == porFormato.end()) {
            formatos << formato;
            it = porFormato.insert(formato, {});
        }
        it->append(l);
    }
    for (const QString& formato : std::as_const(formatos))
        if (!alterarMesmoFormato(tabela, porFormato.value(formato), formato == formatos.constLast() ? antes : ComandoSql()))
            return false;
    return true;
}

namespace {

bool alterarMesmoFormato(const QString& tabela, const QList<AlteracaoLinha>& linhas, const ComandoSql& antes)
{
    constexpr qsizetype MaximoLinhas = 1000;
    constexpr qsizetype MaximoValores = 2100;
    ConexaoBanco& conexao = Global().Conexao;
    const Dialeto& dialeto = conexao.dialeto();
    qsizetype i = 0;
    while (i < linhas.size()) {
        // The first row of each statement fixes the columns, placeholders, assignments and join
        // used for every row in that statement.
        const AlteracaoLinha& primeira = linhas[i];
        const QStringList colunas = primeira.chave.campos() + primeira.valores.campos();
        QStringList marcadores;
        for (const QString& c : colunas)
            marcadores << dialeto.valorComTipo(QStringLiteral("?"), conexao.tipoDeclarado(tabela, c));
        QStringList atribuicoes;
        for (const QString& c : primeira.valores.campos())
            atribuicoes << c + QStringLiteral(" = ")
                    + (primeira.anexar.contains(c)
                           ? dialeto.concatenar({dialeto.isNull(tabela + u'.' + c, QStringLiteral("''")), QStringLiteral("v.") + c})
                           : QStringLiteral("v.") + c);
        QStringList juncao;
        for (const QString& c : primeira.chave.campos())
            juncao << tabela + u'.' + c + QStringLiteral(" = v.") + c;
        ComandoSql valores;
        qsizetype n = 0;
        qsizetype vinculados = 0;
        for (; i < linhas.size() && n < MaximoLinhas; ++i) {
            const AlteracaoLinha& l = linhas[i];
            // A row joins the statement while the bound count plus the row's column count stays
            // within 2,100. With 3 columns, all of them bound, 700 rows make 2,100 and the 701st
            // starts a new statement.
            if (n > 0
                && (l.chave.campos() != primeira.chave.campos() || l.valores.campos() != primeira.valores.campos()
                    || l.anexar != primeira.anexar || vinculados + colunas.size() > MaximoValores))
                break;
            const QList<ValorSql> todos = l.chave.valores() + l.valores.valores();
            ComandoSql linha(n > 0 ? QStringLiteral(",(") : QStringLiteral("("));
            for (qsizetype k = 0; k < todos.size(); ++k) {
                if (k > 0)
                    linha += ComandoSql(QStringLiteral(","));
                linha += ComandoSql(marcadores[k], {todos[k]});
                // Only the values that are actually bound count toward the limit.
                vinculados += todos[k].vinculado() ? 1 : 0;
            }
            valores += linha + ComandoSql(QStringLiteral(")"));
            ++n;
        }
        // The dialect assembles the update from the assignments, the derived table's column list,
        // its VALUES rows and the join on the key columns.
        ComandoSql c = dialeto.alterarVarios(tabela, atribuicoes.join(QStringLiteral(", ")), colunas.join(u','), valores,
                                             juncao.join(QStringLiteral(" AND ")));
        if (i >= linhas.size() && !antes.vazio())
            c = antes + ComandoSql(QStringLiteral("; ")) + c;
        // Sent through inserir: one attempt, with no error handler and no repeat, unlike Alterar.
        if (!inserir({nullptr, &c}))
            return false;
    }
    return true;
}

} // namespace

bool AlterarExpressao(const QString& tabela, const QString& campo, const ComandoSql& expressao,
                      const ComandoSql& condicao)
{
    // The column and the expression's literal text are stored as CamposSql and ValoresSql, in the
    // same way Alterar stores its fields.
    Global().CamposSql = QStringList{campo};
    Global().ValoresSql = QStringList{expressao.literal()};
    ComandoSql c = ComandoSql(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + campo + QStringLiteral(" = "))
        + expressao;
    if (!condicao.vazio())
        c += ComandoSql(QStringLiteral(" Where ")) + condicao;
    return alterar({nullptr, &c});
}

namespace {
ComandoSql textoSelect(const QString& tabela, const QString& campos, const ComandoSql& condicao, const QString& ordem)
{
    ComandoSql c(QStringLiteral(" Select ") + campos + u' ' + QStringLiteral("From ") + tabela);
    if (!condicao.vazio())
        c += ComandoSql(QStringLiteral(" Where ")) + condicao;
    if (!ordem.isEmpty())
        c += ComandoSql(QStringLiteral(" Order By ") + ordem);
    return c;
}
}

bool Selecionar(Registros& rs, const QString& tabela, const QString& campos, const QString& condicao,
                const QString& ordem, bool leituraSuja, bool semTempoLimite)
{
    const QString select = textoSelect(tabela, campos, condicao, ordem).literal();
    // True only when at least one row came back. A failure goes to the error handler inside
    // selecionar and also reads false here.
    return selecionar(rs, {&select, nullptr}, leituraSuja, semTempoLimite, true).achou();
}

bool Selecionar(Registros& rs, const QString& tabela, const QString& campos, const ComandoSql& condicao,
                const QString& ordem, bool leituraSuja, bool semTempoLimite)
{
    const ComandoSql select = textoSelect(tabela, campos, condicao, ordem);
    return selecionar(rs, {nullptr, &select}, leituraSuja, semTempoLimite, true).achou();
}

ResultadoBusca SelecionarLinhas(Registros& rs, const QString& tabela, const QString& campos, const ComandoSql& condicao,
                                const QString& ordem, bool leituraSuja, bool semTempoLimite)
{
    const ComandoSql select = textoSelect(tabela, campos, condicao, ordem);
    // A failure comes back in the result, with Err() cleared, instead of reaching the error
    // handler.
    return selecionar(rs, {nullptr, &select}, leituraSuja, semTempoLimite, false);
}

ResultadoBusca SelecionaValor(const QString& tabela, const QString& campo, const QString& condicao)
{
    QString sql = QStringLiteral("Select ") + campo + QStringLiteral(" From ") + tabela;
    // A condition made only of blanks adds no Where clause.
    if (!condicao.trimmed().isEmpty())
        sql += QStringLiteral(" Where ") + condicao;
    return selecionaValor({&sql, nullptr});
}

ResultadoBusca SelecionaValor(const QString& tabela, const QString& campo, const ComandoSql& condicao)
{
    ComandoSql c(QStringLiteral("Select ") + campo + QStringLiteral(" From ") + tabela);
    if (!condicao.literal().trimmed().isEmpty())
        c += ComandoSql(QStringLiteral(" Where ")) + condicao;
    return selecionaValor({nullptr, &c});
}

ResultadoBusca SelecionaPrimeiroValor(const QString& tabela, const QString& campo, const ComandoSql& condicao,
                                const QString& ordem)
{
    ComandoSql resto(QStringLiteral(" From ") + tabela);
    if (!condicao.literal().trimmed().isEmpty())
        resto += ComandoSql(QStringLiteral(" Where ")) + condicao;
    if (!ordem.isEmpty())
        resto += ComandoSql(QStringLiteral(" Order By ") + ordem);
    // The dialect wraps the field and the rest of the statement in its own one-row form. The order
    // decides which row comes first.
    const ComandoSql c = Global().Conexao.dialeto().selecionarUmaLinha(campo, resto);
    return selecionaValor({nullptr, &c});
}

bool ExecutarSql(const ComandoSql& comando)
{
    Global().UltimoSql = comando.literal();
    Err().limpar();
    // Not written to the query log and never retried. The bound path is used only when the command
    // holds values.
    return comando.valores().isEmpty() ? Global().Conexao.executar(comando.literal())
                                       : Global().Conexao.executar(comando);
}

bool ConsultarSql(const ComandoSql& comando, Registros& rs)
{
    Global().UltimoSql = comando.literal();
    Err().limpar();
    return comando.valores().isEmpty() ? Global().Conexao.consultar(comando.literal(), rs)
                                       : Global().Conexao.consultar(comando, rs);
}

namespace {

// Runs a statement whose rows start with KIVO_N, the number of the wanted
// item within [inicio, fim), and files each row (without that column)
// under its item. A failure clears `linhas`: nothing half-read is trusted.
bool consultarNumeradas(const ComandoSql& c, const QString& origem, qsizetype inicio, qsizetype fim,
                        QList<QList<QVariantList>>& linhas, bool registrarNoLog)
{
    Registros rs;
    if (registrarNoLog)
        GravaLogSistema(c.literal());
    if (!ConsultarSql(c, rs)) {
        // This clears the rows filed by earlier statements of the same call too.
        linhas.clear();
        return false;
    }
    // An answer without the item numbers cannot be told apart.
    if (rs.nomesCampos().value(0).compare(QStringLiteral("KIVO_N"), Qt::CaseInsensitive) != 0) {
        Err().definir(CodigoErro::ComandoRejeitado, origem, QStringLiteral("A resposta não traz a coluna KIVO_N."));
        linhas.clear();
        return false;
    }
    for (const QVariantList& l : rs.linhas()) {
        // KIVO_N counts from 0 within each statement, so it is offset by that statement's first
        // item. A row numbered 3 in the statement that starts at item 250 is filed under item 253.
        // Numbers outside the statement's range are dropped.
        const qsizetype n = inicio + qsizetype(ValorNumerico(l.value(0)));
        if (n >= inicio && n < fim)
            linhas[n].append(l.mid(1));
    }
    return true;
}

} // namespace

bool ConsultarVarias(const QString& tabela, const QString& campos, const QList<ComandoSql>& condicoes,
                     QList<QList<QVariantList>>& linhas, bool registrarNoLog)
{
    // SQL Server takes at most 2,100 parameters in a statement, and SQLite
    // at most 500 branches in a compound SELECT.
    constexpr qsizetype MaximoValores = 2000;
    constexpr qsizetype MaximoRamos = 250;
    // One list per condition, in order; a condition that matches nothing keeps an empty list.
    linhas = QList<QList<QVariantList>>(condicoes.size());
    qsizetype i = 0;
    while (i < condicoes.size()) {
        ComandoSql c;
        qsizetype ramos = 0;
        qsizetype valores = 0;
        const qsizetype inicio = i;
        for (; i < condicoes.size() && ramos < MaximoRamos; ++i) {
            const qsizetype vinculados = condicoes[i].valoresVinculados().size();
            // The first branch is always taken. A statement ends at 250 branches, or when the next
            // condition's bound values would pass 2,000.
            if (ramos > 0 && valores + vinculados > MaximoValores)
                break;
            // Each branch selects its position as KIVO_N. With 600 conditions holding few values,
            // the statements cover items 0 to 249, 250 to 499 and 500 to 599, each numbered from
            // 0.
            c += ComandoSql(QStringLiteral("%1SELECT %2 AS KIVO_N, %3 FROM %4 WHERE ")
                                .arg(ramos > 0 ? QStringLiteral(" UNION ALL ") : QString())
                                .arg(i - inicio)
                                .arg(campos, tabela))
                + condicoes[i];
            ++ramos;
            valores += vinculados;
        }
        if (!consultarNumeradas(c, QStringLiteral("ConsultarVarias"), inicio, i, linhas, registrarNoLog))
            return false;
    }
    return true;
}

bool ConsultarPorChaves(const QString& campos, const QStringList& colunas, const QList<QList<ValorSql>>& chaves,
                        const QString& juncao, QList<QList<QVariantList>>& linhas, bool registrarNoLog)
{
    // SQL Server takes at most 2,100 parameters in a statement and 1,000
    // rows in a VALUES list.
    constexpr qsizetype MaximoValores = 2000;
    constexpr qsizetype MaximoLinhas = 1000;
    linhas = QList<QList<QVariantList>>(chaves.size());
    // Keys per statement are 2,000 divided by the key width, at most 1,000 and at least 1. Two key
    // columns give 1,000 keys; three give 666.
    const qsizetype porLinha = qMax<qsizetype>(1, colunas.size());
    const qsizetype porComando = qMin(MaximoLinhas, qMax<qsizetype>(1, MaximoValores / porLinha));
    for (qsizetype inicio = 0; inicio < chaves.size(); inicio += porComando) {
        const qsizetype fim = qMin(chaves.size(), inicio + porComando);
        ComandoSql c(QStringLiteral("SELECT K.KIVO_N, ") + campos + QStringLiteral(" FROM (VALUES "));
        for (qsizetype i = inicio; i < fim; ++i) {
            QStringList marcas(chaves[i].size(), QStringLiteral("?"));
            // Each key row is its number followed by its values, with one placeholder for each
            // value the key holds.
            c += ComandoSql(QStringLiteral("%1(%2,%3)").arg(i > inicio ? QStringLiteral(",") : QString()).arg(i - inicio).arg(marcas.join(u',')),
                            chaves[i]);
        }
        // `juncao` follows INNER JOIN exactly as given, so it must name the joined table and its
        // condition on K's columns.
        c += ComandoSql(QStringLiteral(") AS K (KIVO_N, ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(") INNER JOIN ") + juncao);
        if (!consultarNumeradas(c, QStringLiteral("ConsultarPorChaves"), inicio, fim, linhas, registrarNoLog))
            return false;
    }
    return true;
}

bool ConsultarPorCodigos(const QString& campos, const QString& coluna, const QList<qint64>& codigos, const QString& juncao,
                         QList<QList<QVariantList>>& linhas, bool registrarNoLog)
{
    QList<QList<ValorSql>> chaves;
    chaves.reserve(codigos.size());
    // Each code becomes a one-value key over the single column `coluna`.
    for (const qint64 c : codigos)
        chaves << QList<ValorSql>{ValorSql::inteiro(c)};
    return ConsultarPorChaves(campos, {coluna}, chaves, juncao, linhas, registrarNoLog);
}

QString ProximoCodigo(const QString& tabela, const QString& coluna, const QString& condicao, bool* ok)
{
    QString sql = QStringLiteral("SELECT Max(") + coluna + QStringLiteral(") as UltCod FROM ") + tabela;
    if (!condicao.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicao;
    // UltimoSql is set, but the statement is not written to the query log.
    Global().UltimoSql = sql;
    QVariant valor;
    Err().limpar();
    // Asked once for each new row a job writes, always in the same few
    // shapes: kept prepared, it is not compiled again every time (on
    // SQLite the compilation cost more than the read, the key's last page).
    if (!Global().Conexao.consultarValor(ComandoSql(sql), valor)) {
        if (ok)
            *ok = false;
        // A failure answers an empty text and sets *ok to false.
        return {};
    }
    if (ok)
        *ok = true;
    // No rows, or only NULLs in the column, start the numbering at 1.
    if (EhNulo(valor))
        return QStringLiteral("1");
    // The highest value is read as a number and truncated before 1 is added: 41 gives "42".
    return QString::number(qint64(ValorNumerico(valor)) + 1);
}

QDate LerData(const QString& texto)
{
    static const QRegularExpression diaPrimeiro(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})$"));
    static const QRegularExpression anoPrimeiro(QStringLiteral("^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})$"));
    const QString t = texto.trimmed();
    // The first number is always taken as the day. The separators may be '/', '.' or '-' and need
    // not match each other. A day or month out of range gives an invalid date.
    if (auto m = diaPrimeiro.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // A year-first date takes only '/' or '-' as separators.
    if (auto m = anoPrimeiro.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

QDate LerDataAnoCurto(const QString& texto)
{
    static const QRegularExpression anoCurto(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2})$"));
    if (const QDate d = LerData(texto); d.isValid())
        return d;
    const auto m = anoCurto.match(texto.trimmed());
    if (!m.hasMatch())
        return {};
    const int ano = m.captured(3).toInt();
    // Two-digit years below 30 fall in the 2000s and the rest in the 1900s: 29 gives 2029 and 30
    // gives 1930.
    return QDate(ano < 30 ? 2000 + ano : 1900 + ano, m.captured(2).toInt(), m.captured(1).toInt());
}

QString DataBanco(QVariant* data, bool somenteValor, bool* ok)
{
    if (ok)
        *ok = true;
    EstadoGlobal& g = Global();
    const QString tipo = g.TipoBanco.toUpper();
    const QString fmt = formatoQt(g.FormatoData);
    QVariant local = data ? *data : QVariant();
    // Null, absent and blank input all mean the current date, from the server or from the machine
    // depending on the product.
    const bool semData = EhNulo(local) || local.toString().trimmed().isEmpty();

    // Stores what the server answered both in the local value and in *data, so the caller sees the
    // date that was used. A failure sets *ok to false.
    auto lerServidor = [&](const QString& sql, bool gravarUltimo) -> bool {
        if (gravarUltimo)
            g.UltimoSql = sql;
        QVariant v;
        Err().limpar();
        if (!g.Conexao.consultarValor(sql, v)) {
            if (ok)
                *ok = false;
            return false;
        }
        local = v;
        if (data)
            *data = v;
        return true;
    };

    if (tipo == u"ORACLE") {
        // Oracle formats SYSDATE itself with FormatoData, and this read is recorded in UltimoSql.
        if (semData && !lerServidor(QStringLiteral("Select TO_CHAR(SYSDATE, '") + g.FormatoData + QStringLiteral("') FROM DUAL"), true))
            return {};
        if (somenteValor)
            return textoData(local);
        QDate d = comoData(local);
        if (!d.isValid())
            d = QDate::fromString(local.toString(), fmt);
        // The value is read first as a date and then by the format. A value that cannot be read
        // gives an empty date inside TO_DATE.
        return QStringLiteral("TO_DATE('") + d.toString(fmt) + QStringLiteral("','") + g.FormatoData + QStringLiteral("')");
    }
    if (tipo == u"POSTGRESQL" || tipo == u"SQL SERVER") {
        if (semData) {
            // Unlike the Oracle read, this one is not recorded in UltimoSql.
            if (!lerServidor(tipo == u"POSTGRESQL" ? QStringLiteral("SELECT Current_Date") : QStringLiteral("SELECT GETDATE()"), false))
                return {};
            if (somenteValor)
                return textoData(local);
        }
        // When a date is given, somenteValor makes no difference here: the quoted literal is
        // returned.
        return u'\'' + comoData(local).toString(fmt) + u'\'';
    }
    // Any other product (SQLite included): local date.
    if (data && data->isValid() && data->isNull())
        return {};
    if (semData) {
        local = QDateTime::currentDateTime();
        if (data)
            *data = local;
    }
    if (somenteValor)
        return textoData(local);
    // Without a configured format the literal uses yyyy-MM-dd.
    return u'\'' + comoData(local).toString(fmt.isEmpty() ? QStringLiteral("yyyy-MM-dd") : fmt) + u'\'';
}

QString HoraBanco(const QVariant& hora, bool* ok)
{
    if (ok)
        *ok = true;
    EstadoGlobal& g = Global();
    const QString tipo = g.TipoBanco.toUpper();
    const bool semHora = EhNulo(hora) || hora.toString().trimmed().isEmpty();
    // Without an hour, the machine's current time is used, except on Oracle, which asks the server
    // for it.
    const QTime h = semHora ? QTime::currentTime() : comoHora(hora);
    if (tipo.left(6) == u"ORACLE") {
        if (!semHora)
            return QStringLiteral("TO_DATE('") + QDate::currentDate().toString(formatoQt(g.FormatoData)) + u' '
                + h.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("','dd/mm/yyyy hh24:mI:ss')");
        const QString sql = QStringLiteral("Select TO_CHAR(SYSDATE, 'dd/mm/yyyy hh24:mI:ss') FROM DUAL");
        g.UltimoSql = sql;
        QVariant v;
        if (!g.Conexao.consultarValor(sql, v)) {
            if (ok)
                *ok = false;
            return {};
        }
        if (EhNulo(v))
            return {};
        return QStringLiteral("TO_DATE('") + v.toString() + QStringLiteral("','dd/mm/yyyy hh24:mI:ss')");
    }
    if (tipo.left(10) == u"SQL SERVER")
        return u'\'' + h.toString(QStringLiteral("hh:mm:ss")) + u'\'';
    if (tipo.left(6) == u"DB2")
        return u'\'' + h.toString(QStringLiteral("hh.mm.ss")) + u'\'';
    if (tipo.left(6) == u"ACCESS")
        return u'\'' + QTime::currentTime().toString(QStringLiteral("hh.mm.ss")) + u'\'';
    if (tipo == u"POSTGRESQL" || tipo == u"SQLITE")
        return u'\'' + h.toString(QStringLiteral("HH:mm:ss")) + u'\'';
    // Any other product gives an empty text, with *ok still true.
    return {};
}

// Waits while letting the window repaint: each round processes events, then sleeps at most 20 ms
// before checking again, so 1.0 second takes about 50 rounds. The time is truncated to whole
// milliseconds, and zero or less returns at once.
void Aguarda(double segundos)
{
    QElapsedTimer relogio;
    relogio.start();
    const qint64 alvo = qint64(segundos * 1000);
    while (relogio.elapsed() < alvo) {
        ProcessarEventos();
        const qint64 resta = alvo - relogio.elapsed();
        if (resta > 0)
            QThread::msleep(quint64(qMin<qint64>(resta, 20)));
    }
}
