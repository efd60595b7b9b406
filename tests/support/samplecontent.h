#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

class TestHttpServer;

// A PNG of one colour with a caption, as list pictures are served.
QByteArray captionedPicture(const QColor &colour, const QString &caption, int pixelSize = 24);

// The content server's featured-operator and contact lists with their
// pictures, and the token and points answers of a signed-in user.
void serveSampleLists(TestHttpServer &peer, int operators, int agents);
