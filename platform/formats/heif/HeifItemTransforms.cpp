// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifItemTransforms.h"

#include <libheif/heif_properties.h>

#include <QTransform>

#include <cmath>
#include <new>
#include <vector>

namespace {

// Replays the primary picture's rotation, mirroring and crop on another picture that may have a
// different size. The transforms are applied one by one in the order libheif lists them, while the
// primary's size is tracked alongside, because a crop's borders are given in the primary's pixels
// at that point and must be scaled to the picture: a border of 200 on a primary 4000 wide becomes
// 50 on a picture 1000 wide.
int scaled(int length, int of, int within)
{
    return of > 0 ? int(std::lround(double(length) * within / of)) : 0;
}

// The crop's borders at the primary's size then, in the picture's pixels.
QImage cropped(const QImage &picture, QSize primary, int left, int top, int right, int bottom)
{
    const int x = scaled(left, primary.width(), picture.width());
    const int y = scaled(top, primary.height(), picture.height());
    const int width = picture.width() - x - scaled(right, primary.width(), picture.width());
    const int height = picture.height() - y - scaled(bottom, primary.height(), picture.height());
    // A crop that would leave nothing gives the picture back uncropped.
    if (width <= 0 || height <= 0)
        return picture;
    return picture.copy(x, y, width, height);
}

} // namespace

QImage transformedAsPrimary(const heif_context *context, const heif_image_handle *primary, QImage picture)
{
    const heif_item_id item = heif_image_handle_get_item_id(primary);
    // The first call asks for the count alone, and the second fills a list of that length.
    const int count = heif_item_get_transformation_properties(context, item, nullptr, 0);
    std::vector<heif_property_id> properties(size_t(std::max(count, 0)));
    heif_item_get_transformation_properties(context, item, properties.data(), count);
    // The size before any transform, which the loop then keeps in step with the picture.
    QSize primarySize(heif_image_handle_get_ispe_width(primary), heif_image_handle_get_ispe_height(primary));
    for (const heif_property_id property : properties) {
        switch (heif_item_get_property_type(context, item, property)) {
        case heif_item_property_type_transform_rotation: {
            const int anticlockwise = heif_item_get_property_transform_rotation_ccw(context, item, property);
            if (anticlockwise <= 0)
                break;
            // QTransform turns clockwise for positive angles in image coordinates, where y points
            // down, hence the minus sign.
            picture = picture.transformed(QTransform().rotate(-anticlockwise));
            // Zero has already left the case, so 90 and 270 remain here, and they swap width and
            // height.
            if (anticlockwise != 180)
                primarySize.transpose();
            break;
        }
        case heif_item_property_type_transform_mirror: {
            const heif_transform_mirror_direction direction
                = heif_item_get_property_transform_mirror(context, item, property);
            if (direction != heif_transform_mirror_direction_invalid)
                picture = picture.mirrored(direction == heif_transform_mirror_direction_horizontal,
                                           direction == heif_transform_mirror_direction_vertical);
            break;
        }
        case heif_item_property_type_transform_crop: {
            int left = 0, top = 0, right = 0, bottom = 0;
            heif_item_get_property_transform_crop_borders(context, item, property, primarySize.width(),
                                                          primarySize.height(), &left, &top, &right, &bottom);
            picture = cropped(picture, primarySize, left, top, right, bottom);
            // Later crops are measured against what this one leaves: 4000 wide with 500 off either
            // side goes on as 3000.
            primarySize = QSize(primarySize.width() - left - right, primarySize.height() - top - bottom);
            break;
        }
        default:
            break;
        }
        // QImage reports a failed allocation as a null image, not by an exception.
        if (picture.isNull())
            throw std::bad_alloc();
    }
    return picture;
}
