/*
 * Builds sample content on a TestHttpServer: one-colour PNG pictures with a centred caption, and
 * two JSON lists whose entries name pictures that the same server answers. Each picture route is
 * registered under the exact name its list entry carries, so a client that reads a list and then
 * fetches its pictures finds every one. The token and points routes give fixed replies.
 */
#include "samplecontent.h"

#include "testhttpserver.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStringList>

QByteArray captionedPicture(const QColor &colour, const QString &caption, int pixelSize)
{
    // The canvas is fixed at 200x153; only the colour, the caption and the font pixel size vary.
    QImage image(200, 153, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into the in-memory buffer, so the returned bytes are a complete PNG file.
    image.save(&buffer, "PNG");
    return bytes;
}

void serveSampleLists(TestHttpServer &peer, int operators, int agents)
{
    // Five town names, cycled by index: operator 6 gets the first again.
    const QStringList towns{QStringLiteral("上海"), QStringLiteral("广州"), QStringLiteral("成都"),
                            QStringLiteral("杭州"), QStringLiteral("西安")};
    QJsonArray starts;
    for (int i = 0; i < operators; ++i) {
        const QString name = QStringLiteral("op%1.png").arg(i + 1);
        starts.append(QJsonObject{{"picture", name}, {"name", QStringLiteral("示例工程师%1").arg(i + 1)},
                                  {"profession", QStringLiteral("认证工程师")}, {"address", towns.at(i % towns.size())},
                                  {"number", "13800000000"}, {"description", QStringLiteral("示例")}});
        // Pictures are routed for POST with the PNG content type, while the lists themselves are
        // GET routes with the default JSON type.
        peer.setRoute("POST", "/ad/players/" + name, 200, captionedPicture(QColor(60, 110, 170), name), 0,
                      "image/png");
    }
    // The list is registered only after the loop, so it holds every operator entry. With operators
    // 0 it is an empty "starts" array.
    peer.setRoute("GET", "/ad/players/Stars.txt", 200,
                  QJsonDocument(QJsonObject{{"version", "1"}, {"starts", starts}}).toJson());
    QJsonArray person;
    for (int i = 0; i < agents; ++i) {
        const QString name = QStringLiteral("agent%1.png").arg(i + 1);
        // The first two speak Chinese, the others English.
        const bool cn = i < 2;
        person.append(QJsonObject{{"picture", name}, {"language", cn ? "cn" : "en"},
                                  {"name", cn ? QStringLiteral("示例客服%1").arg(i + 1) : QStringLiteral("Agent %1").arg(i + 1)},
                                  {"email", QStringLiteral("agent%1@example.invalid").arg(i + 1)},
                                  {"telephone", "400-000-000" + QString::number(i)},
                                  {"wechat", "sample_" + QString::number(i)}, {"whatsapp", "+1 555 010" + QString::number(i)},
                                  {"country", cn ? QStringLiteral("中国") : QStringLiteral("Exampleland")}});
        // Agent pictures get their own colour and path, but follow the same naming scheme as the
        // operator pictures.
        peer.setRoute("POST", "/ad/CustomerService/" + name, 200, captionedPicture(QColor(40, 150, 110), name), 0,
                      "image/png");
    }
    peer.setRoute("GET", "/ad/CustomerService/CustomerService.txt", 200,
                  QJsonDocument(QJsonObject{{"version", "1"}, {"person", person}}).toJson());
    // Both answers carry the same uid, 7, and give their values as strings.
    peer.setRoute("POST", "/api/broad/get_login_token", 200, R"({"uid":"7","login_token":"t"})");
    peer.setRoute("POST", "/api/broad/get_bean_info", 200, R"({"uid":"7","bean":"120"})");
}
