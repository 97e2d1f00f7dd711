/*
 * Declares the generic search window with one slot per button or pick action. It holds the
 * caller's search parameters, the grid layout parsed from them, the row count of the last search
 * and the item remembered for removal, next to the widgets it builds in its constructor.
 */
#pragma once
// GLB_CONSULTA: the generic search window. The caller fills CamposPesq,
// calls InicializaVariaveis_Pesq, shows it modally and reads RetornoPesq1..4
// or ItensSelecionados (services/consulta.h).

#include "services/consulta.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TratadorTeclas;

class GLB_CONSULTA : public QDialog {
    Q_OBJECT
public:
    explicit GLB_CONSULTA(QWidget* parent = nullptr);

    void InicializaVariaveis_Pesq(const QString& Cab_Frm, const QString& CAB_GRID, const QString& Col_Ret1,
                                  const QString& Col_Ret2, const QString& Campos, const QString& Criterio,
                                  qint16 Tp_Cons, const QString& Tabelas);
    const ParametrosPesquisa& parametros() const { return m_parametros; }

    // Data rows of the last search (0 when it found nothing).
    int linhasResultado() const { return m_linhasResultado; }

public slots:
    void escolherCampo(int indice); // CBO_CAMPOS
    void pesquisar();               // CMD_PESQ
    void escolherLinha(int linha);  // double click / Enter on a data row
    void desmarcarItem();           // CMD_DESMARCAITEM
    void desmarcarTodos();          // CMD_DESMARCATODOS
    void confirmar();               // CMD_CONFIRMA
    void cancelarLista();           // CMD_CANCELA
    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void prepararGrade();
    void definirColunas();
    bool painelDataVisivel() const;
    bool teclaEspecial(QWidget* controle, QKeyEvent* evento);
    void focarCampoPesquisa();
    void semResultado();

    ParametrosPesquisa m_parametros;
    // Layout from the CAB_GRID text, read for captions, widths and alignment by column position.
    QList<ColunaGrade> m_colunas;
    int m_linhasResultado = 0;
    // True after the first showEvent, so setup on show runs only once.
    bool m_ativado = false;
    // Set by confirmar so that the following reject keeps the stored items.
    bool m_confirmado = false;
    // Last clicked list item. It is not owned here, and it is reset to null whenever the list is
    // cleared.
    QTreeWidgetItem* m_itemLembrado = nullptr;

    QFrame* m_painelExterno;
    QProgressBar* m_progresso;
    QComboBox* m_cboCampos;
    QCheckBox* m_cheIniciado;
    QWidget* m_painelTexto;
    QLabel* m_lblCampoPesq;
    QLineEdit* m_txtProcura;
    QWidget* m_painelData;
    QLineEdit* m_mskDt1;
    QLineEdit* m_mskDt2;
    QPushButton* m_cmdPesq;
    QLabel* m_lblInfEsc;
    QTableWidget* m_grid1;
    QFrame* m_framAviso;
    QLabel* m_lblQtReg;
    QLabel* m_lblTmp;
    QFrame* m_frame3;
    QTreeWidget* m_listView1;
    TratadorTeclas* m_teclas;
};
