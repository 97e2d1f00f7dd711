#pragma once
// Keys this program hands out as a column's maximum plus one (journal
// entries, customer codes, card control numbers): the management database
// has no sequence objects, and a site must not have to create any. Two
// importers working at once must still never take the same key, so a key
// is taken under a lock that the transaction writing it holds until it
// ends (Dialeto::travarChave): the other importer waits for that commit and
// then reads the new maximum.

#include <QString>

// The lock of the keys of `tabela`, until the open transaction ends. False
// with the failure in Err() (a lock the server would not grant is a
// deadlock: ConexaoBanco::vitimaImpasse).
bool ReservarChave(const QString& tabela);

// ProximoCodigo under that lock. To be called inside the transaction that
// writes the key. On failure an empty text, *ok false and Err() set.
QString ProximaChave(const QString& tabela, const QString& coluna, const QString& condicao, bool* ok = nullptr);

// The customer keys' lock, taken before a line looks for the customer it may
// create: between that look-up and the creation another importer could
// create the same person (the same CPF or card in both files), and both
// would. Held to the commit like a key's own lock, so the second importer's
// look-up finds the first one's customer.
bool ReservarClientesNovos();
