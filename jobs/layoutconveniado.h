#pragma once
// The two layouts of the member files, each read into the one member record
// the rest of the member import works on. No database here.

#include <QString>
#include <QStringList>

enum class LayoutConveniado {
    Cerquilha, // CNPJ#nome#matricula#cartão#limite#CPF#plano de venda
    Virgula    // the card issuer's file ("Importar cartão Ardeo (Quintela)")
};

inline const QString CpfNaoInformado = QStringLiteral("00000000000");

struct RegistroConveniado {
    QString cnpj;      // digits
    QString nome;      // as read ("#" layout) or trimmed and folded (comma layout)
    QString matricula; // 8 characters, left-padded with "0"
    QString cartao;    // the card field; reduced to its digits by the job
    double limite = 0;
    QString cpf;       // 11 digits or more; "00000000000" when fewer
    qint64 planoVenda = 0;
    QString endereco;
    QString bairro;
    QString cidade;
    QString uf;
    QString telefone;
    // Whether the line gave a value for the field, or left it empty or
    // unreadable: the correction of an existing member keeps what is
    // stored for a field the line did not give.
    bool matriculaInformada = false; // a registration field that is not blank
    bool planoInformado = false;     // a sale plan field that begins with a number
    bool cpfInformado() const { return cpf != CpfNaoInformado; }
};

// The occurrence texts of a line that cannot become a member record.
namespace OcorrenciaLayout {
inline const QString DadosInsuficientes = QStringLiteral("       Quantidade de dados insuficiênte para importação.");
inline const QString MatriculaNaoInformada = QStringLiteral("       Matrícula do conveniado não informado.");
inline const QString LimiteNaoInformado = QStringLiteral("       Limite de crédito não informado.");
}

// The field separator of the layout.
QChar SeparadorLayout(LayoutConveniado layout);

// Reads a line split at the layout's separator into `registro`. Returns the
// occurrence text of a line that cannot be loaded (the line is then
// skipped), or an empty text. A line that cannot be loaded still leaves in
// `registro` the CNPJ, registration number and card it names, as far as it
// has those fields: its members are listed by the file all the same.
QString LerRegistroConveniado(const QStringList& campos, LayoutConveniado layout, RegistroConveniado& registro);
