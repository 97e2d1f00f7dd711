#pragma once
// The customer behind a card number, as both points imports look it up: the
// partner's old card number in RC_CLI first, then the current loyalty card.
// (The loyalty loads ask in the other order, and do it themselves.)

#include <QString>

// 0 when neither finds the card. Digits only; an empty number is not looked
// up, so it cannot match a customer whose stored number is empty.
qint64 ClientePorCartao(const QString& digitosCartao);
