#pragma once
// The new customer record (RC_CLI) that the member import and the loyalty
// loads write, in one column order. Each job fills what it knows of the
// person; the columns it leaves empty go out of the statement (Inserir)
// and take the table's defaults, and the few it must not write at all stay
// unset below.

#include "db/comandosql.h"

#include <QString>
#include <optional>

struct DadosClienteNovo {
    qint64 codigo = 0;
    QString nome;          // RZ_CLI and NM_FANT, already folded
    QString cpf;           // CGC_CPF
    ValorSql cidade = ValorSql::inteiro(0); // CD_CID and CD_CID_COB
    QString cep;
    QString dddTelefone;
    QString telefone;
    QString dddFax;
    QString fax;
    QString email;
    QString endereco;      // END_CLI
    QString bairro;        // BAIRRO
    // The billing contact: the loyalty loads repeat the customer's own,
    // the member import leaves it empty.
    QString cepCobranca;
    QString emailCobranca;
    QString dddTelefoneCobranca;
    QString telefoneCobranca;
    QString dddFaxCobranca;
    QString faxCobranca;
    QString enderecoCobranca;
    QString bairroCobranca;
    qint64 regiao = 1;                          // CD_REGI
    ValorSql limite = ValorSql::inteiro(0);     // VLR_CRED
    QString matricula;                          // MATRICULA
    qint64 especie = 0;                         // ESP_CLI: 2 for a member of an agreement
    qint64 classePreco = 0;                     // CD_PRECO_CLAS_CLIENTE
    QString cartaoAntigo;                       // NR_CARTAO_ANTIGO, the partner's card digits
    std::optional<qint64> sexo;                 // SEXO_CLI
    ValorSql nascimento = ValorSql::nulo();     // DT_NASC and DATA_NASC
    std::optional<qint64> clienteCrediario;     // FLAG_CLIENTE_CREDIARIO
    std::optional<qint64> planoVenda;           // CD_PLANO_VENDA
    ValorSql hoje = ValorSql::nulo();           // DT_CAD
    qint64 usuario = 0;                         // CD_USU
};

// The record of a new customer, with the defaults every job writes (person
// type, exempt municipal registration, no salesman, active, credit status 0,
// customer type 2 and the zeros of the payment columns).
RegistroSql RegistroClienteNovo(const DadosClienteNovo& d);
