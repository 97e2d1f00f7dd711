// CargaPontos: points earned on sales. Each line names a sale of a branch
// (branch, date, coupon) and the loyalty card shown for it; the sale is
// attached to the card's customer and each of its items not yet credited
// earns points in PDV_VD_IT_FIDELI_CARTAO.

#include "db/erro.h"
#include "db/estado.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "jobs/logocorrencia.h"

#include <QDate>
#include <QSet>
#include <cmath>
#include <memory>

namespace {

enum CampoPontos { Filial = 0, Cnpj = 1, Cartao = 2, Data = 3, Valor = 4, Cupom = 5 };
constexpr int CamposMinimos = 6;

// Sales dated from here on earn by product; earlier ones one point per 5.
const QDate DataCorte(2009, 9, 29);
constexpr qint64 ValorPorPontoAntigo = 50000; // 5, in ten-thousandths

// Customers under which a sale may be taken over by the card's customer:
// the counter's generic customers.
const QSet<qint64> ClientesTransferiveis = {1,      2611,   801375, 801948, 222725, 222726,  801377,
                                            1461,   205758, 769502, 770658, 770657, 770656, 1086295};

// A decimal value from the database in ten-thousandths of a unit. Text is
// read digit by digit so that 2.01 stays exactly 2.01; a binary floating
// value is taken to the nearest ten-thousandth, which every value with four
// decimals or fewer survives.
qint64 DecimosMilesimos(const QVariant& valor)
{
    if (EhNulo(valor))
        return 0;
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return std::llround(valor.toDouble() * 10000.0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return valor.toLongLong() * 10000;
    default:
        break;
    }
    const QString t = valor.toString().trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negativo = t[i++] == u'-';
    qint64 inteiro = 0;
    bool digitos = false;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        inteiro = inteiro * 10 + (t[i++].unicode() - u'0');
        digitos = true;
    }
    qint64 fracao = 0;
    int casas = 0;
    bool arredondaCima = false;
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            const int d = t[i++].unicode() - u'0';
            digitos = true;
            if (casas < 4) {
                fracao = fracao * 10 + d;
                ++casas;
            } else if (casas == 4) {
                arredondaCima = d >= 5;
                ++casas;
            }
        }
    }
    if (!digitos || (i < t.size() && (t[i] == u'e' || t[i] == u'E')))
        return std::llround(ValorNumerico(valor) * 10000.0);
    while (casas < 4) {
        fracao *= 10;
        ++casas;
    }
    const qint64 r = inteiro * 10000 + fracao + (arredondaCima ? 1 : 0);
    return negativo ? -r : r;
}

// Points in hundredths: total ÷ amount per point, rounded to two decimal
// places with halves away from zero, worked out on the exact decimal values.
qint64 CentesimosPontos(qint64 totalDm, qint64 valorPorPontoDm)
{
    if (valorPorPontoDm == 0)
        return 0;
    const bool negativo = (totalDm < 0) != (valorPorPontoDm < 0);
    const __int128 n = __int128(totalDm < 0 ? -totalDm : totalDm) * 100;
    const __int128 d = valorPorPontoDm < 0 ? -valorPorPontoDm : valorPorPontoDm;
    const qint64 q = qint64((2 * n + d) / (2 * d));
    return negativo ? -q : q;
}

// Customer codes in the linked-sale occurrence: at least six digits.
QString CodigoSeisDigitos(qint64 codigo)
{
    const QString t = QString::number(codigo < 0 ? -codigo : codigo).rightJustified(6, u'0');
    return codigo < 0 ? u'-' + t : t;
}

class CargaPontos final : public TrabalhoImportacao {
public:
    void executar(const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelImportacao& painel) override
    {
        Global().CodigoEmpresa = 1;
        ExecucaoImportacao::Configuracao cfg;
        cfg.arquivoLog = ArquivosLog::Pontos;
        cfg.progresso = ProgressoExecucao::PorLinha;
        cfg.limpeza = LimpezaLinha::AparaRemoveTabulacoes;
        cfg.linhasAgrupadas = true;
        cfg.aoLinhaRecusada = [this](LinhaEntrada& linha, const QString& motivo) { return ocorrencia(linha, motivo); };
        ExecucaoImportacao execucao(opcoes, estado, painel, cfg);
        m_execucao = &execucao;
        m_empresa = ValorSql::inteiro(Global().CodigoEmpresa);
        m_semPontoCorte = QStringLiteral(" AND ")
            + Global().Conexao.dialeto().isNull(QStringLiteral("P.QTDE_PONTO_FIDEL"), QStringLiteral("0"))
            + QStringLiteral(" > 0");
        execucao.aoIniciarArquivo([](const QString&) {
            Global().Conexao.definirTempoLimite(0);
            return true;
        });
        execucao.executar([this](LinhaEntrada& linha) { return processar(linha); });
        m_execucao = nullptr;
    }

private:
    bool ocorrencia(const LinhaEntrada& linha, const QString& texto)
    {
        return GravaLogPontos(m_execucao->caminhoLog(), texto, linha.campos, m_execucao->estado());
    }

    static bool campoNulo(const QString& campo)
    {
        Err().definir(CodigoErro::CampoNulo, QStringLiteral("CargaPontos"),
                      QStringLiteral("Campo no banco de dados se encontra nulo. (PDV_VD.%1)").arg(campo));
        return false;
    }

    bool processar(LinhaEntrada& linha)
    {
        QStringList& campos = linha.campos;
        if (campos.size() < CamposMinimos)
            return ocorrencia(linha, QStringLiteral("Quantidade de Dados insuficiênte"));

        // Dates of four characters are a day and month of 2008.
        if (campos[Data].size() == 4)
            campos[Data] += QStringLiteral("/2008");
        const QDate data = LerData(campos[Data]);
        if (!data.isValid())
            return ocorrencia(linha, QStringLiteral("Data inválida"));
        campos[Data] = data.toString(QStringLiteral("dd/MM/yyyy"));

        const ResultadoBusca busca = ClientePorCartao(ExtraiDigitos(campos[Cartao]));
        if (busca.falhou())
            return FalhaNaConsulta(busca);
        const qint64 cliente = busca.inteiro();
        if (cliente <= 0)
            return ocorrencia(linha, QStringLiteral("Cliente não encontrado"));

        EstadoGlobal& g = Global();
        const ValorSql filial = ValorSql::numero(ValorNumerico(campos[Filial]));
        const ComandoSql condicaoVenda(QStringLiteral("DT_VD = ? AND CD_EMP = ? AND CD_FILIAL = ? AND NR_ECF = ?"),
                                       {ValorSql::data(data), m_empresa, filial,
                                        ValorSql::numero(ValorNumerico(campos[Cupom]))});
        g.SqlCondicao = condicaoVenda.literal();
        const ResultadoBusca venda = SelecionarLinhas(g.RsConsulta, QStringLiteral("PDV_VD"), QStringLiteral("CD_VD, CD_CLI, ST_VD"),
                                                      condicaoVenda, QString());
        if (venda.falhou())
            return FalhaNaConsulta(venda);
        if (!venda.achou())
            return ocorrencia(linha, QStringLiteral("Venda não encontrada"));

        const QVariant situacao = g.RsConsulta.campo(QStringLiteral("ST_VD"));
        if (EhNulo(situacao))
            return campoNulo(QStringLiteral("ST_VD"));
        if (ValorNumerico(situacao) != 0)
            return ocorrencia(linha, QStringLiteral("Venda cancelada"));

        const QVariant clienteVendaBruto = g.RsConsulta.campo(QStringLiteral("CD_CLI"));
        if (EhNulo(clienteVendaBruto))
            return campoNulo(QStringLiteral("CD_CLI"));
        const qint64 clienteVenda = qint64(ValorNumerico(clienteVendaBruto));
        const ValorSql codigoVenda = ValorSql::inteiro(qint64(ValorNumerico(g.RsConsulta.campo(QStringLiteral("CD_VD")))));
        if (clienteVenda != cliente && !ClientesTransferiveis.contains(clienteVenda))
            return ocorrencia(linha, QStringLiteral("Venda já vinculada a outro cliente\tCliente Venda: \t")
                                         + CodigoSeisDigitos(clienteVenda) + QStringLiteral("\t Cliente Arquivo: \t")
                                         + CodigoSeisDigitos(cliente));

        const ValorSql codigoCliente = ValorSql::inteiro(cliente);
        if (!Alterar(QStringLiteral("PDV_VD"), RegistroSql().valorColuna(QStringLiteral("CD_CLI"), codigoCliente),
                     ComandoSql(QStringLiteral("CD_EMP = ? AND CD_FILIAL = ? AND CD_VD = ? AND CD_CLI <> ?"),
                                {m_empresa, filial, codigoVenda, codigoCliente})))
            return ocorrencia(linha, QStringLiteral("Erro ao alterar o cliente da venda"));

        const bool porProduto = data >= DataCorte;
        // Items already credited are left out, so a file loaded again only
        // completes what an earlier run left undone.
        ComandoSql itensVenda(QStringLiteral("SELECT A.CD_EMP, A.CD_FILIAL, A.CD_IT, A.TOT_IT, P.QTDE_PONTO_FIDEL"
                                             " FROM PDV_VD_IT A LEFT JOIN EST_PROD_CPL P"
                                             " ON P.CD_EMP = A.CD_EMP AND P.CD_FILIAL = A.CD_FILIAL AND P.CD_PROD = A.CD_PROD"
                                             " WHERE A.CD_EMP = ? AND A.CD_FILIAL = ? AND A.CD_VD = ?"
                                             " AND NOT EXISTS (SELECT 1 FROM PDV_VD_IT_FIDELI_CARTAO C"
                                             " WHERE C.CD_EMP = A.CD_EMP AND C.CD_FILIAL = A.CD_FILIAL"
                                             " AND C.CD_VD = A.CD_VD AND C.CD_IT = A.CD_IT)"),
                              {m_empresa, filial, codigoVenda});
        if (porProduto)
            itensVenda += ComandoSql(m_semPontoCorte);
        itensVenda += ComandoSql(QStringLiteral(" ORDER BY A.CD_IT"));
        Registros itens;
        if (!ConsultarSql(itensVenda, itens))
            return FalhaNaConsulta();

        bool lancou = false;
        for (; !itens.eof(); itens.proximo()) {
            const qint64 valorPorPonto =
                porProduto ? DecimosMilesimos(itens.campo(QStringLiteral("QTDE_PONTO_FIDEL"))) : ValorPorPontoAntigo;
            const qint64 total = DecimosMilesimos(itens.campo(QStringLiteral("TOT_IT")));
            const qint64 pontos = CentesimosPontos(total, valorPorPonto);
            if (pontos <= 0)
                continue;
            RegistroSql item;
            item.inteiro(QStringLiteral("CD_EMP"), qint64(ValorNumerico(itens.campo(QStringLiteral("CD_EMP")))))
                .inteiro(QStringLiteral("CD_FILIAL"), qint64(ValorNumerico(itens.campo(QStringLiteral("CD_FILIAL")))))
                .valorColuna(QStringLiteral("CD_VD"), codigoVenda)
                .inteiro(QStringLiteral("CD_IT"), qint64(ValorNumerico(itens.campo(QStringLiteral("CD_IT")))))
                .decimal(QStringLiteral("QTDE_PONTO_FIDEL"), double(pontos) / 100.0)
                .inteiro(QStringLiteral("ENVIO_FIDEL"), 0)
                .decimal(QStringLiteral("VLR_PONTO_IT"), double(valorPorPonto) / 10000.0);
            if (!Inserir(QStringLiteral("PDV_VD_IT_FIDELI_CARTAO"), item))
                return ocorrencia(linha, QStringLiteral("Erro ao Gravar pontos da venda"));
            lancou = true;
        }
        // A sale whose items are all credited already (or earn nothing) is
        // passed over.
        RegistrarDesfecho(lancou ? Desfecho::PontosLancados : Desfecho::LinhaIgnorada);
        return true;
    }

    ExecucaoImportacao* m_execucao = nullptr;
    ValorSql m_empresa;
    QString m_semPontoCorte;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaPontos()
{
    return std::make_unique<CargaPontos>();
}
