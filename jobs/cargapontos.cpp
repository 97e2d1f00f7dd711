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
#include <QHash>
#include <QSet>
#include <algorithm>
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
        cfg.aoLerAdiante = [this](const QList<LinhaEntrada>& linhas) { lerAdiante(linhas); };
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

    // The date of a line's sale; invalid when the line has none.
    static QDate dataDaLinha(const QStringList& campos)
    {
        if (campos.size() < CamposMinimos)
            return {};
        // Dates of four characters are a day and month of 2008.
        return LerData(campos[Data].size() == 4 ? campos[Data] + QStringLiteral("/2008") : campos[Data]);
    }

    ComandoSql condicaoVenda(const QStringList& campos, const QDate& data) const
    {
        return ComandoSql(QStringLiteral("DT_VD = ? AND CD_EMP = ? AND CD_FILIAL = ? AND NR_ECF = ?"),
                          {ValorSql::data(data), m_empresa, ValorSql::numero(ValorNumerico(campos[Filial])),
                           ValorSql::numero(ValorNumerico(campos[Cupom]))});
    }

    // The items of a sale not yet credited, as the line reads them.
    ComandoSql condicaoItens(const ValorSql& filial, const ValorSql& codigoVenda, bool porProduto) const
    {
        ComandoSql c(QStringLiteral("A.CD_EMP = ? AND A.CD_FILIAL = ? AND A.CD_VD = ?"
                                    " AND NOT EXISTS (SELECT 1 FROM PDV_VD_IT_FIDELI_CARTAO C"
                                    " WHERE C.CD_EMP = A.CD_EMP AND C.CD_FILIAL = A.CD_FILIAL"
                                    " AND C.CD_VD = A.CD_VD AND C.CD_IT = A.CD_IT)"),
                     {m_empresa, filial, codigoVenda});
        if (porProduto)
            c += ComandoSql(m_semPontoCorte);
        return c;
    }

    // What a group's lines read, looked up for all of them at once before
    // they run: the cards' customers, each line's sale and that sale's
    // items not yet credited. A line sees the earlier lines' writes over
    // it (a sale taken over, items credited); a line run again after its
    // group was undone reads everything itself.
    void lerAdiante(const QList<LinhaEntrada>& linhas)
    {
        m_adiante.clear();
        m_vendasAlteradas.clear();
        // Items still held for the commit are not what the reading sees.
        if (m_execucao->confirmacoes() != m_confirmacoesVistas) {
            m_confirmacoesVistas = m_execucao->confirmacoes();
            m_itensPendentes.clear();
        }
        m_itensDesdeLeitura = m_itensPendentes;
        // Lines read ahead are always new ones (of this file, or the first
        // of the next): one of them is never a line run again.
        if (!linhas.isEmpty())
            m_ultimaLinhaVista = linhas.first().numero - 1;
        QStringList cartoes;
        QList<QList<ValorSql>> vendas;
        QList<const LinhaEntrada*> lidas;
        for (const LinhaEntrada& l : linhas) {
            const QDate data = l.recusa.isEmpty() ? dataDaLinha(l.campos) : QDate();
            if (!data.isValid())
                continue;
            cartoes << ExtraiDigitos(l.campos[Cartao]);
            // A branch or coupon that is not a whole number is compared by
            // the line's own look-up, as it writes it.
            const ValorSql filial = ValorSql::numero(ValorNumerico(l.campos[Filial]));
            const ValorSql cupom = ValorSql::numero(ValorNumerico(l.campos[Cupom]));
            if (filial.tipo() != ValorSql::Tipo::Inteiro || cupom.tipo() != ValorSql::Tipo::Inteiro)
                continue;
            vendas << QList<ValorSql>{ValorSql::data(data), m_empresa, filial, cupom};
            lidas << &l;
        }
        m_cartoes.buscarComControles(cartoes, {});
        if (vendas.isEmpty())
            return;
        const ErroPendente pendente = Err();
        // One statement the server plans once: the lines' keys joined to
        // the sales (a UNION ALL of the lines' own look-ups is planned
        // branch by branch, most of the server's time for the group).
        QList<QList<QVariantList>> respostas;
        if (!ConsultarPorChaves(QStringLiteral("V.CD_VD, V.CD_CLI, V.ST_VD"),
                                {QStringLiteral("DT_VD"), QStringLiteral("CD_EMP"), QStringLiteral("CD_FILIAL"), QStringLiteral("NR_ECF")},
                                vendas,
                                QStringLiteral("PDV_VD V ON V.DT_VD = CAST(K.DT_VD AS DATE) AND V.CD_EMP = CAST(K.CD_EMP AS INT)"
                                               " AND V.CD_FILIAL = CAST(K.CD_FILIAL AS INT) AND V.NR_ECF = CAST(K.NR_ECF AS INT)"),
                                respostas, true)) {
            Err() = pendente;
            return;
        }
        QList<QList<ValorSql>> itens;
        QList<qint64> comItens;
        for (qsizetype i = 0; i < lidas.size(); ++i) {
            const LinhaEntrada& l = *lidas[i];
            // Each row of the list is the line's own look-up, on columns no
            // line of the group writes: a line without rows is its "not
            // found" (the statement answered; a failed one leaves every
            // line to ask itself).
            VendaAdiante v;
            v.lida = true;
            if (respostas[i].isEmpty()) {
                v.naoAchada = true;
                m_adiante.insert(l.numero, v);
                continue;
            }
            const QVariantList& r = respostas[i].first();
            v.codigo = r.value(0);
            v.cliente = r.value(1);
            v.situacao = r.value(2);
            m_adiante.insert(l.numero, v);
            if (!EhNulo(v.codigo)) {
                const QDate data = dataDaLinha(l.campos);
                itens << QList<ValorSql>{m_empresa, vendas[i][2], ValorSql::inteiro(qint64(ValorNumerico(v.codigo))),
                                         ValorSql::inteiro(data >= DataCorte ? 1 : 0)};
                comItens << l.numero;
            }
        }
        if (itens.isEmpty())
            return;
        QList<QList<QVariantList>> itensLidos;
        if (!ConsultarPorChaves(CamposItens, {QStringLiteral("CD_EMP"), QStringLiteral("CD_FILIAL"), QStringLiteral("CD_VD"), QStringLiteral("POR_PRODUTO")},
                                itens, juncaoItens(), itensLidos)) {
            Err() = pendente;
            return;
        }
        for (qsizetype i = 0; i < comItens.size(); ++i) {
            VendaAdiante& v = m_adiante[comItens[i]];
            v.itensLidos = true;
            v.itens = itensLidos[i];
            // As the line's own statement orders them.
            std::stable_sort(v.itens.begin(), v.itens.end(), [](const QVariantList& a, const QVariantList& b) {
                return ValorNumerico(a.value(2)) < ValorNumerico(b.value(2));
            });
        }
    }

    // The items not yet credited of the sales in the VALUES list K, as
    // condicaoItens reads them for one sale (by product: only products
    // that earn points).
    QString juncaoItens() const
    {
        return QStringLiteral("PDV_VD_IT A ON A.CD_EMP = CAST(K.CD_EMP AS INT) AND A.CD_FILIAL = CAST(K.CD_FILIAL AS INT)"
                              " AND A.CD_VD = CAST(K.CD_VD AS INT)"
                              " LEFT JOIN EST_PROD_CPL P ON P.CD_EMP = A.CD_EMP AND P.CD_FILIAL = A.CD_FILIAL AND P.CD_PROD = A.CD_PROD"
                              " WHERE NOT EXISTS (SELECT 1 FROM PDV_VD_IT_FIDELI_CARTAO C"
                              " WHERE C.CD_EMP = A.CD_EMP AND C.CD_FILIAL = A.CD_FILIAL"
                              " AND C.CD_VD = A.CD_VD AND C.CD_IT = A.CD_IT)"
                              " AND (CAST(K.POR_PRODUTO AS INT) = 0 OR ")
            + Global().Conexao.dialeto().isNull(QStringLiteral("P.QTDE_PONTO_FIDEL"), QStringLiteral("0")) + QStringLiteral(" > 0)");
    }

    bool processar(LinhaEntrada& linha)
    {
        // A line run again (its group undone) reads everything itself: what
        // was read ahead, and the writes seen over it, are gone.
        if (linha.numero <= m_ultimaLinhaVista) {
            m_adiante.clear();
            m_vendasAlteradas.clear();
            m_itensDesdeLeitura.clear();
            m_itensPendentes.clear();
            m_cartoes.esquecer();
        }
        // What the last commit took in, the database now shows.
        if (m_execucao->confirmacoes() != m_confirmacoesVistas) {
            m_confirmacoesVistas = m_execucao->confirmacoes();
            m_itensPendentes.clear();
        }
        m_ultimaLinhaVista = linha.numero;
        // What earlier lines wrote is kept only for the lines read ahead
        // before it was written: once none of them is left (or none was
        // read, as on SQLite) every line asks the database, which shows
        // all but the items held for the commit. Kept for the whole file,
        // it would grow with the file's length.
        if (m_adiante.isEmpty()) {
            m_vendasAlteradas.clear();
            m_itensDesdeLeitura.clear();
        }
        const VendaAdiante adiante = m_adiante.take(linha.numero);
        // Whether a later line was read before this one writes.
        const bool lidasDepois = !m_adiante.isEmpty();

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

        const ResultadoBusca busca = m_cartoes.cliente(ExtraiDigitos(campos[Cartao]));
        if (busca.falhou())
            return FalhaNaConsulta(busca);
        const qint64 cliente = busca.inteiro();
        if (cliente <= 0)
            return ocorrencia(linha, QStringLiteral("Cliente não encontrado"));

        EstadoGlobal& g = Global();
        const ValorSql filial = ValorSql::numero(ValorNumerico(campos[Filial]));
        const ComandoSql venda = condicaoVenda(campos, data);
        g.SqlCondicao = venda.literal();
        QVariant situacao;
        QVariant clienteVendaBruto;
        QVariant codigoVendaBruto;
        if (adiante.naoAchada)
            return ocorrencia(linha, QStringLiteral("Venda não encontrada"));
        if (adiante.lida) {
            situacao = adiante.situacao;
            clienteVendaBruto = adiante.cliente;
            codigoVendaBruto = adiante.codigo;
        } else {
            // A sale's change held for the commit by an earlier line is
            // written first, so that this reading sees it.
            if (m_execucao->retem(QStringLiteral("PDV_VD"), RegistroSql()) && !m_execucao->gravarRetidos())
                return false;
            const ResultadoBusca r =
                SelecionarLinhas(g.RsConsulta, QStringLiteral("PDV_VD"), QStringLiteral("CD_VD, CD_CLI, ST_VD"), venda, QString());
            if (r.falhou())
                return FalhaNaConsulta(r);
            if (!r.achou())
                return ocorrencia(linha, QStringLiteral("Venda não encontrada"));
            situacao = g.RsConsulta.campo(QStringLiteral("ST_VD"));
            clienteVendaBruto = g.RsConsulta.campo(QStringLiteral("CD_CLI"));
            codigoVendaBruto = g.RsConsulta.campo(QStringLiteral("CD_VD"));
        }
        const qint64 codigoVendaNumero = qint64(ValorNumerico(codigoVendaBruto));
        const QString chaveVenda = QString::number(ValorNumerico(campos[Filial]), 'g', 17) + u'/' + QString::number(codigoVendaNumero);
        // An earlier line of the group that took the sale over.
        if (adiante.lida && m_vendasAlteradas.contains(chaveVenda))
            clienteVendaBruto = m_vendasAlteradas.value(chaveVenda);

        if (EhNulo(situacao))
            return campoNulo(QStringLiteral("ST_VD"));
        if (ValorNumerico(situacao) != 0)
            return ocorrencia(linha, QStringLiteral("Venda cancelada"));

        if (EhNulo(clienteVendaBruto))
            return campoNulo(QStringLiteral("CD_CLI"));
        const qint64 clienteVenda = qint64(ValorNumerico(clienteVendaBruto));
        const ValorSql codigoVenda = ValorSql::inteiro(codigoVendaNumero);
        if (clienteVenda != cliente && !ClientesTransferiveis.contains(clienteVenda))
            return ocorrencia(linha, QStringLiteral("Venda já vinculada a outro cliente\tCliente Venda: \t")
                                         + CodigoSeisDigitos(clienteVenda) + QStringLiteral("\t Cliente Arquivo: \t")
                                         + CodigoSeisDigitos(cliente));

        const ValorSql codigoCliente = ValorSql::inteiro(cliente);
        // A sale already the customer's, as read just now, would be left as
        // it is by the statement (CD_CLI <> the customer): it is not sent.
        if (!adiante.lida || clienteVenda != cliente) {
            // Read ahead, the sale is known to be another customer's (the
            // earlier lines' changes seen over it): on a server the change
            // is held for the group's commit, keyed by the sale alone.
            // Otherwise the statement itself leaves a sale already the
            // customer's as it is.
            if (adiante.lida && m_execucao->adiaGravacoes()) {
                if (!m_execucao->alterarNoGrupo(QStringLiteral("PDV_VD"), RegistroSql().valorColuna(QStringLiteral("CD_CLI"), codigoCliente),
                                                RegistroSql()
                                                    .valorColuna(QStringLiteral("CD_EMP"), m_empresa)
                                                    .valorColuna(QStringLiteral("CD_FILIAL"), filial)
                                                    .valorColuna(QStringLiteral("CD_VD"), codigoVenda)))
                    return ocorrencia(linha, QStringLiteral("Erro ao alterar o cliente da venda"));
            } else if (!Alterar(QStringLiteral("PDV_VD"), RegistroSql().valorColuna(QStringLiteral("CD_CLI"), codigoCliente),
                         ComandoSql(QStringLiteral("CD_EMP = ? AND CD_FILIAL = ? AND CD_VD = ? AND CD_CLI <> ?"),
                                    {m_empresa, filial, codigoVenda, codigoCliente})))
                return ocorrencia(linha, QStringLiteral("Erro ao alterar o cliente da venda"));
            if (lidasDepois)
                m_vendasAlteradas.insert(chaveVenda, cliente);
        }

        const bool porProduto = data >= DataCorte;
        // Items already credited are left out, so a file loaded again only
        // completes what an earlier run left undone.
        QList<QVariantList> lidos;
        if (adiante.itensLidos) {
            lidos = adiante.itens;
        } else {
            Registros rs;
            if (!ConsultarSql(ComandoSql(QStringLiteral("SELECT ") + CamposItens + QStringLiteral(" FROM ") + TabelaItens
                                         + QStringLiteral(" WHERE "))
                                  + condicaoItens(filial, codigoVenda, porProduto) + ComandoSql(QStringLiteral(" ORDER BY A.CD_IT")),
                              rs))
                return FalhaNaConsulta();
            lidos = rs.linhas();
        }
        // Items an earlier line credited that the reading could not see:
        // held for the commit, or written after the group was read ahead.
        QList<QVariantList> itens;
        for (const QVariantList& it : std::as_const(lidos)) {
            const QString chaveItem = chaveVenda + u'/' + QString::number(ValorNumerico(it.value(2)), 'g', 17);
            if (!m_itensPendentes.contains(chaveItem) && !m_itensDesdeLeitura.contains(chaveItem))
                itens << it;
        }

        bool lancou = false;
        for (const QVariantList& it : std::as_const(itens)) {
            const qint64 valorPorPonto = porProduto ? DecimosMilesimos(it.value(4)) : ValorPorPontoAntigo;
            const qint64 total = DecimosMilesimos(it.value(3));
            const qint64 pontos = CentesimosPontos(total, valorPorPonto);
            if (pontos <= 0)
                continue;
            RegistroSql item;
            item.inteiro(QStringLiteral("CD_EMP"), qint64(ValorNumerico(it.value(0))))
                .inteiro(QStringLiteral("CD_FILIAL"), qint64(ValorNumerico(it.value(1))))
                .valorColuna(QStringLiteral("CD_VD"), codigoVenda)
                .inteiro(QStringLiteral("CD_IT"), qint64(ValorNumerico(it.value(2))))
                .decimal(QStringLiteral("QTDE_PONTO_FIDEL"), double(pontos) / 100.0)
                .inteiro(QStringLiteral("ENVIO_FIDEL"), 0)
                .decimal(QStringLiteral("VLR_PONTO_IT"), double(valorPorPonto) / 10000.0);
            if (!m_execucao->inserirNoGrupo(QStringLiteral("PDV_VD_IT_FIDELI_CARTAO"), item))
                return ocorrencia(linha, QStringLiteral("Erro ao Gravar pontos da venda"));
            const QString chaveItem = chaveVenda + u'/' + QString::number(ValorNumerico(it.value(2)), 'g', 17);
            m_itensPendentes.insert(chaveItem);
            if (lidasDepois)
                m_itensDesdeLeitura.insert(chaveItem);
            lancou = true;
        }
        // A sale whose items are all credited already (or earn nothing) is
        // passed over.
        RegistrarDesfecho(lancou ? Desfecho::PontosLancados : Desfecho::LinhaIgnorada);
        return true;
    }

    // A line's sale as read ahead.
    struct VendaAdiante {
        bool lida = false;   // answered by the look-up ahead
        bool naoAchada = false; // answered without a row
        QVariant codigo, cliente, situacao;
        bool itensLidos = false;
        QList<QVariantList> itens; // CD_EMP, CD_FILIAL, CD_IT, TOT_IT, QTDE_PONTO_FIDEL
    };
    inline static const QString TabelaItens = QStringLiteral(
        "PDV_VD_IT A LEFT JOIN EST_PROD_CPL P ON P.CD_EMP = A.CD_EMP AND P.CD_FILIAL = A.CD_FILIAL AND P.CD_PROD = A.CD_PROD");
    inline static const QString CamposItens = QStringLiteral("A.CD_EMP, A.CD_FILIAL, A.CD_IT, A.TOT_IT, P.QTDE_PONTO_FIDEL");
    CartoesConhecidos m_cartoes;
    QHash<qint64, VendaAdiante> m_adiante;     // by line number
    QHash<QString, qint64> m_vendasAlteradas;  // branch/sale -> the customer an earlier line gave it
    // Items (branch/sale/item) credited by earlier lines: since the last
    // commit, and since the group was read ahead.
    QSet<QString> m_itensPendentes;
    QSet<QString> m_itensDesdeLeitura;
    qint64 m_confirmacoesVistas = 0;
    qint64 m_ultimaLinhaVista = 0;

    ExecucaoImportacao* m_execucao = nullptr;
    ValorSql m_empresa;
    QString m_semPontoCorte;
};

} // namespace

std::unique_ptr<TrabalhoImportacao> CriarCargaPontos()
{
    return std::make_unique<CargaPontos>();
}
