#pragma once
// The generic search: what the caller sets up, how the typed text becomes a
// condition, how the column layout becomes the grid's columns and header,
// and the values handed back. The window GLB_CONSULTA shows it; everything
// here works without one.

#include "db/registros.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

// One search field offered in the field list.
struct CampoPesquisa {
    QString legenda;  // shown in CBO_CAMPOS; a blank caption is not offered
    QString coluna;   // column (or expression) searched and ordered by
    QString operador; // "LIKE" or "BETWEEN" (compared trimmed, in capitals)
};

// What the callers fill before and read after the dialog.
struct EstadoPesquisa {
    // Filled by the caller; the position in the field list is the index.
    std::array<CampoPesquisa, 3> CamposPesq;
    QString RetornoPesq1;
    QString RetornoPesq2;
    QString RetornoPesq3;
    QString RetornoPesq4;
    // List mode: row 0 unused (two empty texts), rows 1..n the chosen items
    // (first text, second text, both trimmed). An empty list, a cancel or a
    // close leaves the single row 0 holding "0".
    QList<QStringList> ItensSelecionados;

    void limparCampos() { CamposPesq = {}; }
    void limparRetornos();
    void itensNenhum() { ItensSelecionados = {QStringList{QStringLiteral("0"), QString()}}; }
};
EstadoPesquisa& Pesquisa();

// The parameters of InicializaVariaveis_Pesq, as the dialog keeps them.
struct ParametrosPesquisa {
    QString Cab_Frm;      // window title
    QString Cabecalho;    // column layout, e.g. "> Código(10),< Operador(35)"
    QString Col1;         // grid column of the first value
    QString Col2;         // grid column of the second value, or ""
    QString Campos_Grid;  // field list of the SELECT
    QString Campo_Filtro; // fixed condition, or ""
    qint16 Tp_Cons = 0;   // 0: one row; 1: a list of rows
    QString Tabela_Grid;  // table or join
};

enum class AlinhamentoColuna { Padrao, Esquerda, Direita };
struct ColunaGrade {
    QString legenda;  // padded caption, alignment mark removed
    int largura = 0;  // in characters
    AlinhamentoColuna alinhamento = AlinhamentoColuna::Padrao;
};
// The grid's column definition of a layout text.
QList<ColunaGrade> DefinicaoColunas(const QString& cabecalho);
// The header row shown above results: "," to tab, "()<>" and digits gone.
QString TextoCabecalhoGrade(const QString& cabecalho);
QString RetiraNumeros(const QString& texto);

// A CPF or CNPJ typed with or without punctuation: exactly 11 digits are
// rewritten 999999999-99, exactly 14 are 99999999/9999-99, and the digits
// then also take part in the search.
struct DocumentoDigitado {
    bool ativo = false;
    QString texto;   // what the box shows afterwards
    QString digitos;
};
DocumentoDigitado ReescreverDocumento(const QString& texto);

struct CondicaoPesquisa {
    QString condicao; // the whole WHERE text, fixed condition included
    QString ordem;
};
// The condition for the chosen field and what was typed. `digitos` is not
// empty when the document alternative is on; the dates are as typed.
CondicaoPesquisa MontarCondicaoPesquisa(const CampoPesquisa& campo, const QString& texto, bool iniciandoCom,
                                        const QString& digitos, const QString& data1, const QString& data2,
                                        const QString& criterio);
bool EhOperadorEntre(const QString& operador);

// "Números de registros encontrados..: 000012"
QString TextoQuantidadeRegistros(int registros);
// "Tempo do processo: 00:00:02"
QString TextoTempoProcesso(const QTime& inicio, const QTime& fim);
// The server's current time (the local clock where the product gives only
// the date).
QTime HoraServidor();

// Runs the SELECT of a search into RsConsulta (read-uncommitted, normal
// timeout). True when rows came back; a failure has been through the error
// dialog and reads as no rows.
bool ExecutarPesquisa(const ParametrosPesquisa& parametros, const CondicaoPesquisa& condicao);

// The cells of a grid row as it shows them, from the current row of a
// result (null as "").
QStringList CelulasLinha(const Registros& rs, int linha);

// Single-row mode: the return values for the chosen row's cells.
void DefinirRetornosLinha(const QStringList& celulas, const QString& col1, const QString& col2);
