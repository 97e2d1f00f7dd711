#pragma once
// The member import's writes for one line: the correction of an existing
// member, the creation of a new one (customer, link and loyalty card in one
// transaction) and the card-production request.

#include "db/comandosql.h"
#include "jobs/buscaconveniado.h"
#include "jobs/layoutconveniado.h"

#include <QHash>
#include <QString>

#include <optional>
#include <functional>

class ExecucaoImportacao;

// Keys (ProximaChave) for the lines of one group on a database server:
// the maximum is read once, under the key's lock, and the next keys are
// counted here while that lock is held (the group's transaction is open).
// Elsewhere, or once the transaction ended, each key is read as before.
class ChavesDoGrupo {
public:
    // `geracao` names the transaction that holds the locks (it changes
    // when that one ends); negative: keys are not counted, each is read.
    void definirGeracao(std::function<qint64()> geracao) { m_geracao = std::move(geracao); }
    QString proxima(const QString& tabela, const QString& coluna, const QString& condicao, bool* ok);
    // The line that took `chave` was undone: the next line takes it again.
    void devolver(const QString& tabela, qint64 chave);

private:
    std::function<qint64()> m_geracao;
    qint64 m_geracaoLida = -1;
    QHash<QString, qint64> m_ultimas; // table, column and condition -> the last key handed out
};

// How the CNPJ column of an occurrence is written.
enum class FormaCnpj {
    DaLinha,  // the line's CNPJ digits
    Anterior, // the CNPJ of the last line that reached the agreement look-up
    Catorze   // the CNPJ as a number, at least 14 digits
};

// The link of an existing customer, from the first of its links.
struct VinculoCliente {
    qint64 convenio = 0; // 0: no link
    double debito = 0;
    qint64 situacao = 0; // STS_CRED: 1 dismissed, 0 active
    // VLR_CRED and CD_USU_ALT as stored; none when null or not read.
    std::optional<double> creditoGuardado;
    std::optional<qint64> usuarioAlteracao;
    // The limit as the rules weigh it: a null one counts as none.
    double credito() const { return creditoGuardado.value_or(0); }
};

// What the line's writes work on and hand back to the line flow.
struct LinhaConveniado {
    RegistroConveniado registro;
    DadosConvenio convenio;
    qint64 cliente = 0;
    VinculoCliente vinculo;
    bool modoCartao = false;          // Opt_Fidelidade
    bool sobrepor = false;            // CHK_SOBREPOR
    bool layoutVirgula = false;       // ChkImportarCartaoTerceiros
    ValorSql hoje;                    // today's date literal
    // Grouped lines: rows no later line of the group reads back go with
    // the group's commit, and keys are counted for the group.
    ExecucaoImportacao* execucao = nullptr;
    ChavesDoGrupo* chaves = nullptr;

    bool gravou = false;              // the write status
    bool vinculoGravado = false;      // the link to this agreement was written (active, STS_CRED 0)
    double creditoGravado = 0;        // with it, the credit limit (VLR_CRED) it was written with
    bool adiado = false;              // a new member whose rows wait for the group's commit
    int vinculoNoConvenioLido = -1;   // read ahead: 1 a link to this agreement exists, 0 none; -1 not read
    int vendaRecenteLida = -1;        // read ahead: 1 a sale of the last 40 days, 0 none; -1 not read
    std::optional<QString> cartaoLido; // read ahead: the customer's card number (empty: none)
    QString ocorrencia;
    FormaCnpj formaCnpj = FormaCnpj::DaLinha;
    double limite = 0;                // credit limit held for the line
    bool pedirCartao = false;
    QString cartaoPedido;             // card number for the request

    void definirOcorrencia(const QString& texto, FormaCnpj forma)
    {
        ocorrencia = texto;
        formaCnpj = forma;
    }
};

namespace OcorrenciaGravacao {
inline const QString ErroVinculoCorrecao = QStringLiteral("Erro ao alterar o cadastro do conveniado.");
inline const QString ErroClienteCorrecao = QStringLiteral("Erro ao alterar espécie e desconto do cliente.");
inline const QString ErroCliente = QStringLiteral("  Erro no cadastro do cliente conveniado.");
inline const QString ErroVinculo = QStringLiteral("    Erro no cadastro do vinculo do cliente com o convênio.");
inline const QString ErroCartao = QStringLiteral("   Erro no cadastro do cartão fidelidade.");
inline const QString ErroSolicitacao = QStringLiteral("    Erro ao cadastrar/substituir cartão fidelidade.");
inline const QString CartaoNaoInformado = QStringLiteral("    Número do cartão fidelidade não informado.");
}

// The link state of an existing customer (its first link, whatever the
// agreement), in `vinculo`; not found when it has none.
ResultadoBusca LerVinculoCliente(qint64 cliente, VinculoCliente& vinculo);
// That look-up split, for many customers at once (ConsultarVarias), and
// the link state from one of its rows.
QString TabelasVinculoCliente();
QString CamposVinculoCliente();
ComandoSql CondicaoVinculoCliente(qint64 cliente);
VinculoCliente VinculoDeLinha(const QVariantList& linha);
// The condition of the correction's look-up of the customer's link to this
// agreement (its CD_CLI, the customer's code when there is one).
ComandoSql CondicaoVinculoNoConvenio(qint64 convenio, qint64 cliente);

// Each returns false only for a failure the line cannot absorb (a
// transaction that cannot begin or end, a key that cannot be read, a
// look-up that failed: see FalhaNaConsulta), with the failure in Err();
// the line's own outcome is in `linha`.
bool CorrigirConveniado(LinhaConveniado& linha);
bool CriarConveniado(LinhaConveniado& linha);
void SolicitarCartao(LinhaConveniado& linha);
