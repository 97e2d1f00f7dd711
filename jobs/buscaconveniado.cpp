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

bool VerificarMatriculaExiste(qint64 CodConv, const QString& Matricula, const QString& Razao, Registros& rs, bool* falhou)
{
    const Dialeto& d = Global().Conexao.dialeto();
    const ComandoSql sql = ComandoSql(QStringLiteral("Select A.CD_CLI, B.RZ_CLI, ") + d.preencherZerosEsquerda(QStringLiteral("A.MATRICULA"), 8)
                                          + QStringLiteral(" AS MATRICULA From ") + MembrosClientes
                                          + QStringLiteral(" Where A.CD_EMP = 1 AND A.CD_CONV = ?"),
                                      {ValorSql::inteiro(CodConv)})
        + ComandoSql(QStringLiteral(" AND ")) + CondicaoMatricula(QStringLiteral("A.MATRICULA"), Matricula)
        + ComandoSql(QStringLiteral(" AND ")) + d.textoDiferente(QStringLiteral("B.RZ_CLI"), ValorSql::texto(Razao));
    rs.limpar();
    const bool ok = ConsultarSql(sql, rs);
    if (falhou)
        *falhou = !ok;
    if (!ok)
        return false;
    return !rs.eof();
}

ResultadoBusca BuscarCodigoCliente(bool Tipo, qint64 CodConv, const QString& NumeroCartaoFidelidade, const QString& Matricula,
                                   const QString& Razao, const QString& CpfCliente)
{
    if (Tipo) {
        const QString digitos = ExtraiDigitos(NumeroCartaoFidelidade);
        if (!temValor(digitos))
            return ResultadoBusca::naoAchado();
        return ClientePorCartao(digitos, OrdemBuscaCartao::AtualPrimeiro);
    }
    const Dialeto& d = Global().Conexao.dialeto();
    const ComandoSql condicao = ComandoSql(QStringLiteral("A.CD_EMP = 1 AND A.CD_CONV = ? AND "), {ValorSql::inteiro(CodConv)})
        + CondicaoMatricula(QStringLiteral("A.MATRICULA"), Matricula) + ComandoSql(QStringLiteral(" AND "))
        + d.textoComo(QStringLiteral("B.RZ_CLI"), ValorSql::texto(u'%' + Razao + u'%'));
    // A member look-up that failed must not fall through to the CPF: that
    // answer would be about someone else, or about nobody.
    if (const ResultadoBusca membro = SelecionaValor(MembrosClientes, QStringLiteral("MIN(A.CD_CLI)"), condicao);
        membro.falhou() || membro.inteiro() != 0)
        return membro;
    if (!temValor(ExtraiDigitos(CpfCliente)))
        return ResultadoBusca::naoAchado();
    return SelecionaValor(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                          ComandoSql(QStringLiteral("CGC_CPF = ?"), {ValorSql::texto(CpfCliente)}));
}
