/*
 * TrataErro takes the pending error out of Err(), optionally rolls back the open transaction and
 * asks the operator what to do through Operador().dialogoErro. The dialog gets the error's origin
 * as title, a classified message, a "number - description" detail and the last SQL. An answer of
 * "ABORTAR" ends the program, "REPETIR" returns true so the caller can retry, and anything else
 * returns false. A failure while handling shows "Falha Geral" and ends the program.
 * InstalarTrataErro registers TrataErro as the failure handler.
 */
#include "services/trataerro.h"

#include "db/erro.h"
#include "db/estado.h"

#include <exception>
#include <new>

namespace {

// "Falha Geral": the failure that broke the handler itself, not the one it
// was handling, so the box names what actually went wrong.
[[noreturn]] void falhaGeral(int numero, const QString& descricao)
{
    // The pointer is restored first so the box is not shown under the hourglass.
    MouseNormal();
    Operador().mostrarMensagem(TipoMensagem::FalhaGeral, QString::number(numero) + QStringLiteral(" - ") + descricao,
                               TituloMensagem(TipoMensagem::FalhaGeral));
    EncerrarAplicacao(1);
}

// A routine that failed inside the handler may have left its own number.
int numeroDaFalha(int semNumero)
{
    return Err().existe() ? Err().numero : semNumero;
}

} // namespace

QString ClassificarErro(int numero)
{
    const QString nl = QStringLiteral("\r\n");
    switch (numero) {
    case CodigoErro::ComandoRejeitado:
        return QStringLiteral("Código de Erro gerado pelo programa.") + nl + QStringLiteral("Campo para pesquisa em branco") + nl
            + QStringLiteral("Caso não deseja efetuar pesquisa clique em cancelar") + nl
            + QStringLiteral("Clique no botão Detalhes para maiores informações.");
    case CodigoErro::CampoNulo:
        return QStringLiteral("Código de Erro gerado pelo programa.") + nl + QStringLiteral("Campo no banco de dados se encontra nulo.") + nl
            + QStringLiteral("Clique no botão Detalhes para maiores informações.");
    case CodigoErro::ArquivoInvalido:
        return QStringLiteral("Código de Erro gerado pelo programa.") + nl + QStringLiteral("Arquivo Inválido, Verifique!!!") + nl
            + QStringLiteral("Clique no botão Detalhes para maiores informações.");
    default:
        // Every number other than the three above falls here.
        return QStringLiteral(" Erro não interpretado.") + nl + QStringLiteral("  Clique no botão Detalhes para maiores informações.");
    }
}

QString DetalheErro(int numero, const QString& descricao)
{
    return QString::number(numero) + QStringLiteral(" - ") + descricao;
}

bool TrataErro(bool cancelar, bool repetir, bool desfazer)
{
    ErroPendente& erro = Err();
    // This code is cleared silently: no dialog, and false, so nothing is retried.
    if (erro.numero == CodigoErro::MembroInexistente) {
        erro.limpar();
        return false;
    }
    const ErroPendente copia = erro;
    // Clearing before the dialog lets a routine that fails inside the handler leave its own
    // number, which numeroDaFalha then reads instead of the handled one.
    erro.limpar();

    EstadoGlobal& g = Global();
    QString resposta;
    try {
        if (desfazer && g.Conexao.emTransacao())
            g.Conexao.desfazerTransacao();
        DadosErroDialogo dados;
        dados.titulo = copia.origem;
        dados.mensagem = ClassificarErro(copia.numero);
        dados.detalhe = DetalheErro(copia.numero, copia.descricao);
        dados.ultimoSql = g.UltimoSql;
        dados.cancelarPermitido = cancelar;
        dados.repetirPermitido = repetir;
        ProcessarEventos();
        MouseNormal();
        g.RespostaErro = QStringLiteral("CANCELAR");
        g.RespostaErro = Operador().dialogoErro(dados);
        ProcessarEventos();
        resposta = g.RespostaErro;
    } catch (const std::bad_alloc&) {
        falhaGeral(CodigoErro::MemoriaInsuficiente, QStringLiteral("Memória insuficiente"));
    } catch (const std::exception& e) {
        const int numero = numeroDaFalha(CodigoErro::ErroInterno);
        // The failing routine's own description is preferred; the exception's what() is used only
        // when it left none.
        falhaGeral(numero, Err().existe() && !Err().descricao.isEmpty() ? Err().descricao : QString::fromLocal8Bit(e.what()));
    }

    if (resposta == u"ABORTAR")
        EncerrarAplicacao(1);
    if (resposta == u"REPETIR") {
        MouseOcupado();
        // The busy pointer stays on for the retry the caller makes on true.
        return true;
    }
    return false;
}

void InstalarTrataErro()
{
    DefinirTratadorFalha(&TrataErro);
}
