#include "jobs/buscaconveniado.h"

#include "db/estado.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/matricula.h"

namespace {

qint64 inteiro(const QVariant& v)
{
    return qint64(ValorNumerico(v));
}

// Members and their customer records. Customers are keyed by company too,
// so the join names it and the key index serves each member.
const QString MembrosClientes = QStringLiteral(
    "RC_CLI_CONV_RC_CLI A INNER JOIN RC_CLI B ON B.CD_EMP = A.CD_EMP AND B.CD_CLI = A.CD_CLI");

// Digits with a value greater than 0.
bool temValor(const QString& digitos)
{
    for (QChar c : digitos)
        if (c != u'0')
            return true;
    return false;
}

} // namespace

ResultadoBusca buscaDadosConvenio(const QString& strCNPJ, DadosConvenio& dados)
{
    Registros rs;
    const ResultadoBusca achou = SelecionarLinhas(
        rs,
        QStringLiteral("RC_CLI_CONV INNER JOIN RC_CLI_CONV_VINC_RC_CLI ON RC_CLI_CONV.CD_EMP = RC_CLI_CONV_VINC_RC_CLI.CD_EMP"
                       " AND RC_CLI_CONV.CD_CONV = RC_CLI_CONV_VINC_RC_CLI.CD_CONV"
                       " INNER JOIN RC_CLI ON RC_CLI_CONV_VINC_RC_CLI.CD_EMP = RC_CLI.CD_EMP"
                       " AND RC_CLI_CONV_VINC_RC_CLI.CD_CLI = RC_CLI.CD_CLI"),
        QStringLiteral("RC_CLI_CONV.CD_CONV, RC_CLI.CD_CID, RC_CLI.CD_PRECO_CLAS_CLIENTE, RC_CLI.CD_REGI,"
                       " RC_CLI_CONV.FLAG_PRODUZIR_CARTAO"),
        ComandoSql(QStringLiteral("RC_CLI.CGC_CPF LIKE ?"), {ValorSql::texto(u'%' + strCNPJ)}), QString());
    if (!achou.achou())
        return achou;
    dados = DadosConvenio();
    dados.codigo = inteiro(rs.campo(0));
    dados.cidade = ValorNumerico(rs.campo(1));
    if (const qint64 classe = inteiro(rs.campo(2)); classe != 0)
        dados.classePreco = classe;
    if (const qint64 regiao = inteiro(rs.campo(3)); regiao != 0)
        dados.regiao = regiao;
    dados.produzCartao = ValorNumerico(rs.campo(4)) != 0;
    return achou;
}

namespace {

// The look-up's text up to its condition, built once per product: it runs
// for every line of a members file.
QString inicioTitulares()
{
    static QHash<Produto, QString> textos;
    const Produto produto = Global().Conexao.produto();
    auto i = textos.constFind(produto);
    if (i == textos.cend())
        i = textos.insert(produto, QStringLiteral("Select ") + CamposTitulares() + QStringLiteral(" From ") + TabelasTitulares()
                                       + QStringLiteral(" Where "));
    return *i;
}

// The agreement's members holding the registration number, with their names.
bool titularesMatricula(qint64 CodConv, const QString& Matricula, Registros& rs)
{
    // Names are compared here, not in the statement: the folding of a name
    // is this program's own, the same on every product.
    const ComandoSql sql = ComandoSql(inicioTitulares()) + CondicaoTitulares(CodConv, Matricula);
    rs.limpar();
    return ConsultarSql(sql, rs);
}

} // namespace

QString TabelasTitulares()
{
    return MembrosClientes;
}

QString CamposTitulares()
{
    return QStringLiteral("A.CD_CLI, B.RZ_CLI, ")
        + Global().Conexao.dialeto().preencherZerosEsquerda(QStringLiteral("A.MATRICULA"), 8) + QStringLiteral(" AS MATRICULA");
}

ComandoSql CondicaoTitulares(qint64 CodConv, const QString& Matricula)
{
    return ComandoSql(QStringLiteral("A.CD_EMP = 1 AND A.CD_CONV = ?"), {ValorSql::inteiro(CodConv)}) + ComandoSql(QStringLiteral(" AND "))
        + CondicaoMatricula(QStringLiteral("A.MATRICULA"), Matricula);
}

bool VerificarMatriculaExiste(qint64 CodConv, const QString& Matricula, const QString& Razao, Registros& rs, bool* falhou,
                              Registros* titulares)
{
    Registros lidos;
    Registros& todos = titulares ? *titulares : lidos;
    const bool ok = titularesMatricula(CodConv, Matricula, todos);
    if (falhou)
        *falhou = !ok;
    rs.limpar();
    if (!ok)
        return false;
    return ConflitosMatricula(todos, Razao, rs);
}

bool ConflitosMatricula(const Registros& todos, const QString& Razao, Registros& rs)
{
    // A line without a name names nobody else: its number finds the member
    // as the registration look-up does.
    const QString nome = NomeComparavel(Razao);
    QList<QVariantList> outros;
    for (const QVariantList& linha : todos.linhas()) {
        const QVariant guardado = linha.value(1);
        if (!nome.isEmpty() && !EhNulo(guardado) && NomeComparavel(guardado.toString()) != nome)
            outros.append(linha);
    }
    rs.definir(todos.nomesCampos(), outros);
    return !rs.eof();
}

ResultadoBusca BuscarCodigoCliente(bool Tipo, qint64 CodConv, const QString& NumeroCartaoFidelidade, const QString& Matricula,
                                   const QString& Razao, const QString& CpfCliente, const Registros* titulares,
                                   const RespostasLidas& lidas)
{
    if (Tipo) {
        const QString digitos = ExtraiDigitos(NumeroCartaoFidelidade);
        if (!temValor(digitos))
            return ResultadoBusca::naoAchado();
        if (lidas.cartoes)
            return lidas.cartoes->cliente(digitos, OrdemBuscaCartao::AtualPrimeiro);
        return ClientePorCartao(digitos, OrdemBuscaCartao::AtualPrimeiro);
    }
    Registros lidos;
    if (!titulares) {
        // A member look-up that failed must not fall through to the CPF:
        // that answer would be about someone else, or about nobody.
        if (!titularesMatricula(CodConv, Matricula, lidos))
            return ResultadoBusca::falha(Err());
        titulares = &lidos;
    }
    // The name as the line gives it inside the stored one, as LIKE '%name%'
    // would, but after the folding that stored it.
    const QString nome = NomeComparavel(Razao);
    qint64 achado = 0;
    for (const QVariantList& linha : titulares->linhas()) {
        const qint64 cliente = inteiro(linha.value(0));
        const QVariant guardado = linha.value(1);
        if (cliente != 0 && !EhNulo(guardado) && NomeComparavel(guardado.toString()).contains(nome)
            && (achado == 0 || cliente < achado))
            achado = cliente;
    }
    if (achado != 0)
        return ResultadoBusca::achado(achado);
    if (!temValor(ExtraiDigitos(CpfCliente)))
        return ResultadoBusca::naoAchado();
    if (lidas.cpfs)
        if (const auto lido = lidas.cpfs->constFind(CpfCliente); lido != lidas.cpfs->cend())
            return *lido != 0 ? ResultadoBusca::achado(*lido) : ResultadoBusca::naoAchado();
    return SelecionaValor(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                          ComandoSql(QStringLiteral("CGC_CPF = ?"), {ValorSql::texto(CpfCliente)}));
}
