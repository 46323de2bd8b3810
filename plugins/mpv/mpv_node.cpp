#include "plugins/mpv/mpv_node.h"

#include <QVariantList>
#include <QVariantMap>

namespace vesk {

QVariant variantOfNode(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING: return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG: return node.u.flag != 0;
    case MPV_FORMAT_INT64: return QVariant::fromValue<qlonglong>(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i) {
            list.append(variantOfNode(node.u.list->values[i]));
        }
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i) {
            map.insert(QString::fromUtf8(node.u.list->keys[i]), variantOfNode(node.u.list->values[i]));
        }
        return map;
    }
    default: return {};
    }
}

MpvNodeBuilder::MpvNodeBuilder(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        m_node.format = MPV_FORMAT_FLAG;
        m_node.u.flag = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        m_node.format = MPV_FORMAT_INT64;
        m_node.u.int64 = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        m_node.format = MPV_FORMAT_DOUBLE;
        m_node.u.double_ = value.toDouble();
        break;
    default:
        m_text = value.toString().toUtf8();
        m_node.format = MPV_FORMAT_STRING;
        m_node.u.string = m_text.data();
        break;
    }
}

} // namespace vesk
