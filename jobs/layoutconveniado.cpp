#include "jobs/layoutconveniado.h"

#include "jobs/campos.h"
#include "jobs/matricula.h"
#include "jobs/numeros.h"

namespace {

constexpr int CamposCerquilha = 7;
constexpr int CamposVirgula = 24;

QString cpfDe(const QString& campo)
{
    const QString digitos = ExtraiDigitos(campo);
    return digitos.size() < 11 ? CpfNaoInformado : digitos;
}

// A code field that gives a number ("12", "12abc"), not an empty or a
// wordy one that would read as 0.
bool comecaComNumero(const QString& campo)
{
    const QString t = campo.trimmed();
    const qsizetype i = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    return i < t.size() && t[i] >= u'0' && t[i] <= u'9';
}

QString lerCerquilha(const QStringList& c, RegistroConveniado& r)
{
    // A short line still names what its fields reach.
    r.cnpj = ExtraiDigitos(c.value(0));
    r.nome = c.value(1);
    if (c.size() > 2) {
        r.matricula = PreencherMatricula(c[2]);
        r.matriculaInformada = !c[2].trimmed().isEmpty();
    }
    r.cartao = ExtraiDigitos(c.value(3));
    if (c.size() < CamposCerquilha)
        return OcorrenciaLayout::DadosInsuficientes;
    // The workstations that write this layout use the decimal comma. A
    // limit that is not a number would otherwise stop the whole run; it
    // refuses its line the way the comma layout does.
    const std::optional<double> limite = LerDecimalVirgula(c[4]);
    if (!limite)
        return OcorrenciaLayout::LimiteNaoInformado;
    r.limite = *limite;
    r.cpf = cpfDe(c[5]);
    r.planoVenda = NumeroInicial(c[6]);
    r.planoInformado = comecaComNumero(c[6]);
    return {};
}

QString lerVirgula(const QStringList& c, RegistroConveniado& r)
{
    if (c.size() < CamposVirgula)
        return OcorrenciaLayout::DadosInsuficientes;
    r.cnpj = ExtraiDigitos(c[23]);
    r.nome = RetiraCaracteresEspeciais(c[3].trimmed());
    const QString matricula = ExtraiDigitos(c[8]);
    r.cartao = RetiraCaracteresEspeciais(c[2].trimmed());
    r.cpf = cpfDe(c[13]);
    r.planoVenda = 1;
    r.planoInformado = true;
    r.endereco = c[9].trimmed();
    r.bairro = c[10].trimmed();
    r.cidade = c[11].trimmed();
    r.uf = c[12].trimmed();
    r.telefone = c[17].trimmed();
    // This issuer writes the limit with a decimal point ("150.50").
    r.limite = LerDecimalPonto(c[14].trimmed()).value_or(0.0);
    if (matricula.isEmpty())
        return OcorrenciaLayout::MatriculaNaoInformada;
    r.matricula = PreencherMatricula(matricula);
    r.matriculaInformada = true;
    if (!(r.limite > 0))
        return OcorrenciaLayout::LimiteNaoInformado;
    return {};
}

} // namespace

QChar SeparadorLayout(LayoutConveniado layout)
{
    return layout == LayoutConveniado::Virgula ? u',' : u'#';
}

QString LerRegistroConveniado(const QStringList& campos, LayoutConveniado layout, RegistroConveniado& registro)
{
    registro = RegistroConveniado();
    return layout == LayoutConveniado::Virgula ? lerVirgula(campos, registro) : lerCerquilha(campos, registro);
}
