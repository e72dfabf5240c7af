// Drawing under a real GL context: frames are read back and checked pixel
// by pixel. Design size = window size (960 x 640), so a point is a pixel.
#include "support/DrawingTestSupport.h"

#include "cocos2d/Configuration.h"
#include "cocos2d/CustomCommand.h"
#include "cocos2d/Device.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Image.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/RenderTexture.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Scene.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/Utils.h"
#include "cocos2d/backend/ProgramState.h"
#include "cocos2d/backend/TextureBackend.h"
#include "cocos2d/ui/Scale9Sprite.h"

#include <hpdf.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <new>

using namespace cocos2d;
using drawtest::Frame;

namespace {

// Exact colours used for pixel-for-pixel comparisons against frames read back from the window.
const Color4B RED(255, 0, 0, 255);
const Color4B GREEN(0, 255, 0, 255);
const Color4B BLUE(0, 0, 255, 255);
const Color4B WHITE(255, 255, 255, 255);
const Color4B BLACK(0, 0, 0, 255);

// Builds a 2·half by 2·half RGBA image with rows stored top first, 4 bytes per pixel; with half 8
// that is 16 by 16 pixels, or 1024 bytes.
std::vector<unsigned char> quadrantsImage(int half)
{
    // Top left red, top right green, bottom left blue, bottom right white.
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 2 * half; ++y)
        for (int x = 0; x < 2 * half; ++x) {
            // Rows before half are the upper rows of the image, because row 0 is written first and
            // PNG rows run top down.
            const Color4B& c = y < half ? (x < half ? RED : GREEN) : (x < half ? BLUE : WHITE);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    return pixels;
}

// A line strip and points drawn with the application's kind of program:
// one a_position attribute, u_MVPMatrix and u_color.
const char* const TRACE_VERT = R"(#version 330 core
in vec2 a_position;
uniform mat4 u_MVPMatrix;
void main() { gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0); }
)";
// Every fragment gets the uniform colour unchanged, so the blending set up in TraceNode::draw
// alone decides what reaches the window.
const char* const TRACE_FRAG = R"(#version 330 core
uniform vec4 u_color;
out vec4 fragColor;
void main() { fragColor = u_color; }
)";

// A node that draws its points as a line strip or as points through its own CustomCommand and
// program, with straight-alpha blending. The vertex buffer is uploaded only after the points
// change.
class TraceNode : public Node {
public:
    // The node holds the one reference to its ProgramState and releases it in the destructor.
    static TraceNode* create(const std::vector<Vec2>& points, CustomCommand::PrimitiveType primitive, Color4F colour)
    {
        auto* node = new (std::nothrow) TraceNode();
        node->init();
        node->_points = points;
        node->_primitive = primitive;
        node->_colour = colour;
        node->_state = new backend::ProgramState(TRACE_VERT, TRACE_FRAG);
        node->autorelease();
        return node;
    }
    // The command and pipeline are set up again on every draw, but the vertex buffer is created
    // and filled only when the points have changed since the last draw.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override
    {
        _command.init(getGlobalZOrder());
        _command.setDrawType(CustomCommand::DrawType::ARRAY);
        _command.setPrimitiveType(_primitive);
        if (_pointsChanged) {
            // Each Vec2 is two floats, 8 bytes, so two points need a 16-byte buffer; the buffer is
            // recreated at the new size because the point count may change.
            _command.createVertexBuffer(8, _points.size(), CustomCommand::BufferUsage::DYNAMIC);
            _command.updateVertexBuffer(_points.data(), _points.size() * 8);
            _command.setVertexDrawInfo(0, _points.size());
            _pointsChanged = false;
        }
        auto& pipeline = _command.getPipelineDescriptor();
        pipeline.programState = _state;
        auto& blend = pipeline.blendDescriptor;
        blend.blendEnabled = true;
        // Straight alpha: half-transparent red over blue yields roughly (128, 0, 127), which the
        // blending test expects.
        blend.sourceRGBBlendFactor = blend.sourceAlphaBlendFactor = backend::BlendFactor::SRC_ALPHA;
        blend.destinationRGBBlendFactor = blend.destinationAlphaBlendFactor = backend::BlendFactor::ONE_MINUS_SRC_ALPHA;
        // a_position is two floats at offset 0 with a stride of 8 bytes, matching the tightly
        // packed Vec2 array that was uploaded.
        _state->getVertexLayout()->setAttribute("a_position", 0, backend::VertexFormat::FLOAT2, 0, false);
        _state->getVertexLayout()->setLayout(8);
        // Projection times the node's world transform, so moving the node moves what it draws.
        const Mat4 mvp = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION) * transform;
        _state->setUniform(_state->getUniformLocation("u_MVPMatrix"), mvp.m, sizeof mvp.m);
        _state->setUniform(_state->getUniformLocation("u_color"), &_colour, sizeof _colour);
        renderer->addCommand(&_command);
    }

    // Marking the points as changed makes the next draw recreate and refill the vertex buffer.
    void setPoints(const std::vector<Vec2>& points)
    {
        _points = points;
        _pointsChanged = true;
    }
    const CustomCommand& command() const { return _command; }

private:
    // Private so that only release() can destroy the node; it gives back the program state
    // reference taken in create.
    ~TraceNode() override { _state->release(); }
    std::vector<Vec2> _points;
    // Starts as true so that the first draw uploads the initial points.
    bool _pointsChanged = true;
    CustomCommand::PrimitiveType _primitive = CustomCommand::PrimitiveType::LINE_STRIP;
    Color4F _colour;
    backend::ProgramState* _state = nullptr;
    CustomCommand _command;
};

// Sends its content's draws into a render texture, cleared first, while
// `capturing`; with `scissorX` >= 0 the scissor box is the 100 points from
// there across the window's height, as a clipped layer sets it.
class IntoTextureNode : public Node {
public:
    // Retains both the texture and the content, releasing them in its destructor; the content is
    // not added as a child, so it is drawn only by this node's visit.
    static IntoTextureNode* create(RenderTexture* texture, Node* content)
    {
        auto* node = new (std::nothrow) IntoTextureNode();
        node->init();
        node->_texture = texture;
        node->_content = content;
        texture->retain();
        content->retain();
        node->autorelease();
        return node;
    }
    // Queues, in order: an optional scissor-on callback, a clear of the texture to transparent
    // black, the content's draws into the texture, the end of the texture pass, and an optional
    // scissor-off callback. These commands run in the renderer's queue, not at once, so the
    // scissor box covers the clear and the draws alike.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override
    {
        if (scissorX >= 0) {
            _scissorOn.init(getGlobalZOrder());
            // scissorX is captured by value, so a later change to the field does not alter a
            // callback already queued.
            _scissorOn.func = [x = scissorX] {
                Director::getInstance()->getRenderer()->setScissorTest(true);
                // The box is 100 points wide starting at x and spans the full 640-point height.
                Director::getInstance()->getOpenGLView()->setScissorInPoints(x, 0, 100, 640);
            };
            renderer->addCommand(&_scissorOn);
        }
        _texture->beginWithClear(0, 0, 0, 0);
        if (capturing)
            _content->visit(renderer, parentTransform, parentFlags);
        _texture->end();
        if (scissorX >= 0) {
            _scissorOff.init(getGlobalZOrder());
            _scissorOff.func = [] { Director::getInstance()->getRenderer()->setScissorTest(false); };
            renderer->addCommand(&_scissorOff);
        }
    }

    // When false, visit still clears the texture but draws nothing into it.
    bool capturing = true;
    // A negative value turns scissoring off.
    float scissorX = -1;

private:
    ~IntoTextureNode() override
    {
        _texture->release();
        _content->release();
    }
    RenderTexture* _texture = nullptr;
    Node* _content = nullptr;
    CallbackCommand _scissorOn;
    CallbackCommand _scissorOff;
};

// Each test gets a fresh scene with an opaque black layer at z -100 behind everything. Without a
// window the test is skipped rather than failed.
class DrawingGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!drawtest::openWindow())
            GTEST_SKIP() << "no display";
        scene = Scene::create();
        background = LayerColor::create(Color4B(0, 0, 0, 255));
        scene->addChild(background, -100);
    }

    // Ink: any pixel brighter than the black background.
    static bool inked(const Color4B& c) { return c.r > 24 || c.g > 24 || c.b > 24; }

    // Writes the pixels as a PNG in the scratch directory and loads a sprite from that file; later
    // calls can load the same file again by name.
    Sprite* spriteFromPixels(const std::string& name, int width, int height, const std::vector<unsigned char>& rgba)
    {
        const std::string path = drawtest::scratchPath(name);
        drawtest::writeRgbaPng(path, width, height, rgba);
        return Sprite::create(path);
    }

    Scene* scene = nullptr;
    LayerColor* background = nullptr;
};

} // namespace

TEST_F(DrawingGuiTest, SpriteFromPngTintedFlippedAndCut)
{
    const std::vector<unsigned char> pixels = quadrantsImage(8);
    // Alias (nearest) filtering keeps each texel a sharp block, and an anchor at (0,0) puts the
    // sprite's lower-left corner at (x, y).
    auto place = [&](Sprite* sprite, float x, float y, float scale) {
        sprite->getTexture()->setAliasTexParameters();
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, y);
        sprite->setScale(scale);
        scene->addChild(sprite);
        return sprite;
    };
    // Scale 4 makes the 16-pixel image 64 pixels wide, covering 20 to 84, with each quadrant 32
    // pixels; (36, 68) lies in the upper-left, red quadrant.
    Sprite* whole = place(spriteFromPixels("quadrants.png", 16, 16, pixels), 20, 20, 4);
    Sprite* cut = place(Sprite::create(drawtest::scratchPath("quadrants.png")), 120, 20, 4);
    // Texture rectangles count y from the top of the image, so (8, 0) is the upper-right quadrant;
    // scaled to 32 pixels it covers x 120 to 152, which is why x 153 is black.
    cut->setTextureRect(Rect(8, 0, 8, 8)); // the top-right quadrant
    // The lower-right quadrant is white, so multiplying by the tint (255, 128, 0) gives exactly
    // that tint.
    Sprite* tinted = place(Sprite::create(drawtest::scratchPath("quadrants.png"), Rect(8, 8, 8, 8)), 180, 20, 4);
    tinted->setColor(Color3B(255, 128, 0));
    Sprite* flipped = place(Sprite::create(drawtest::scratchPath("quadrants.png")), 240, 20, 4);
    flipped->setFlippedX(true);
    Sprite* upsideDown = place(Sprite::create(drawtest::scratchPath("quadrants.png")), 340, 84, 4);
    // The anchor stays at y 84 and the negative scale extends the sprite downwards to y 20,
    // swapping its top and bottom.
    upsideDown->setScaleY(-4); // hangs down from y = 84
    ASSERT_TRUE(whole && cut && tinted && flipped && upsideDown);

    const Frame frame = drawtest::renderFrame(scene);
    EXPECT_EQ(frame.at(36, 68), RED);
    EXPECT_EQ(frame.at(68, 68), GREEN);
    EXPECT_EQ(frame.at(36, 36), BLUE);
    EXPECT_EQ(frame.at(68, 36), WHITE);
    EXPECT_EQ(frame.at(84, 84), BLACK); // just outside
    EXPECT_EQ(frame.at(121, 21), GREEN);
    EXPECT_EQ(frame.at(150, 50), GREEN);
    EXPECT_EQ(frame.at(153, 30), BLACK);
    EXPECT_EQ(frame.at(200, 40), Color4B(255, 128, 0, 255));
    EXPECT_EQ(frame.at(256, 68), GREEN); // flipped: green on the left
    EXPECT_EQ(frame.at(288, 68), RED);
    EXPECT_EQ(frame.at(356, 68), BLUE); // upside down: blue on top
    EXPECT_EQ(frame.at(356, 36), RED);
}

TEST_F(DrawingGuiTest, SubRectangleUploadsBeforeAndAfterTheFirstDraw)
{
    std::vector<unsigned char> red;
    for (int i = 0; i < 16; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    // 16 red pixels at 4 bytes each make the 64-byte, 4 by 4 image.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(red.data(), 64, backend::PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    // The sprite keeps its own reference, so the local reference from new is given back here.
    texture->release();
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(600, 100);
    // Scale 10 makes each texel a 10-pixel block covering x 600 to 640 and y 100 to 140.
    sprite->setScale(10);
    scene->addChild(sprite);

    std::vector<unsigned char> blue;
    for (int i = 0; i < 4; ++i)
        blue.insert(blue.end(), {0, 0, 255, 255});
    // Columns 2 and 3 of rows 0 and 1 (the upper-right block) become blue; on screen that is x 620
    // to 640 and y 120 to 140, so (635, 135) is blue.
    ASSERT_TRUE(texture->updateWithData(blue.data(), 2, 0, 2, 2)); // first rows: the top
    Frame frame = drawtest::renderFrame(scene);
    EXPECT_EQ(frame.at(635, 135), BLUE);
    EXPECT_EQ(frame.at(605, 135), RED);
    EXPECT_EQ(frame.at(635, 105), RED);

    std::vector<unsigned char> green;
    for (int i = 0; i < 2; ++i)
        green.insert(green.end(), {0, 255, 0, 255});
    // Row 3 is the bottom row, drawn at y 100 to 110, and columns 0 and 1 are x 600 to 620; this
    // upload happens after the texture has already been drawn once.
    ASSERT_TRUE(texture->updateWithData(green.data(), 0, 3, 2, 1)); // the last row, left half
    frame = drawtest::renderFrame(scene);
    EXPECT_EQ(frame.at(605, 105), GREEN);
    EXPECT_EQ(frame.at(605, 115), RED);
    EXPECT_EQ(frame.at(635, 135), BLUE);
}

// With width 2, every shape here covers exact whole pixels: a line centred on y 500 lights rows
// 499 and 500, and the outline's left edge at x 700 lights columns 699 and 700.
TEST_F(DrawingGuiTest, DrawNodeLinesDotsAndRectanglesCoverTheExpectedPixels)
{
    DrawNode* node = DrawNode::create(2);
    node->drawLine(Vec2(100, 500), Vec2(300, 500), Color4F::WHITE);
    node->drawLine(Vec2(400, 450), Vec2(400, 550), Color4F::WHITE);
    const Vec2 dot(500, 500);
    node->drawPoints(&dot, 1, 2, Color4F::WHITE);
    node->drawSolidRect(Vec2(600, 450), Vec2(620, 460), Color4F::WHITE);
    node->drawRect(Vec2(700, 450), Vec2(740, 480), Color4F::WHITE);
    const Vec2 polyline[] = {Vec2(100, 300), Vec2(200, 300), Vec2(200, 400)};
    // The polyline is open, so the diagonal from (200, 400) back to (100, 300) is absent; (150,
    // 350) lies on that missing diagonal.
    node->drawPoly(polyline, 3, false, Color4F::WHITE);
    scene->addChild(node);

    const Frame frame = drawtest::renderFrame(scene);
    const struct {
        int x, y;
        bool lit;
        const char* what;
    } pixels[] = {
        {200, 499, true, "horizontal line, lower row"},  {200, 500, true, "horizontal line, upper row"},
        {200, 498, false, "below the horizontal line"},  {200, 501, false, "above the horizontal line"},
        {399, 500, true, "vertical line, left column"},  {400, 500, true, "vertical line, right column"},
        {398, 500, false, "left of the vertical line"},  {401, 500, false, "right of the vertical line"},
        {499, 499, true, "dot"},                         {500, 499, true, "dot"},
        {499, 500, true, "dot"},                         {500, 500, true, "dot"},
        {498, 500, false, "left of the dot"},            {501, 500, false, "right of the dot"},
        {500, 501, false, "above the dot"},              {600, 450, true, "solid rect, first pixel"},
        {619, 459, true, "solid rect, last pixel"},      {620, 455, false, "right of the solid rect"},
        {610, 460, false, "above the solid rect"},       {699, 465, true, "outline, left edge"},
        {700, 465, true, "outline, left edge"},          {720, 465, false, "inside the outline"},
        {720, 479, true, "outline, top edge"},           {720, 482, false, "above the outline"},
        {150, 300, true, "polyline, first segment"},     {200, 350, true, "polyline, second segment"},
        {150, 350, false, "no closing segment"},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(frame.at(p.x, p.y), p.lit ? WHITE : BLACK) << p.what << " at " << p.x << "," << p.y;
}

TEST_F(DrawingGuiTest, CustomCommandDrawsWithItsOwnShaderAndBlending)
{
    // A blue background makes the half-alpha blend and any unlit pixels easy to tell apart.
    background->setColor(Color3B(0, 0, 255));
    // A y of 300.5 is the centre of pixel row 300, so the one-pixel line covers exactly that row.
    scene->addChild(TraceNode::create({Vec2(100, 300.5f), Vec2(300, 300.5f)}, CustomCommand::PrimitiveType::LINE_STRIP,
                                      Color4F(1, 0, 0, 0.5f)));
    TraceNode* shifted = TraceNode::create({Vec2(400.5f, 300.5f), Vec2(410.5f, 300.5f)},
                                           CustomCommand::PrimitiveType::POINT, Color4F(0, 1, 0, 1));
    // Moved up by 10, the points at x 400.5 and 410.5 land on pixels (400, 310) and (410, 310);
    // the unshifted row 300 and the gap at x 405 stay blue.
    shifted->setPosition(0, 10); // the node's transform reaches u_MVPMatrix
    scene->addChild(shifted);

    const Frame frame = drawtest::renderFrame(scene);
    const Color4B half = frame.at(200, 300);
    EXPECT_LE(drawtest::colourDistance(half, Color4B(128, 0, 127, 255)), 2) << int(half.r) << "," << int(half.b);
    EXPECT_EQ(frame.at(200, 302), BLUE);
    EXPECT_EQ(frame.at(400, 310), GREEN);
    EXPECT_EQ(frame.at(410, 310), GREEN);
    EXPECT_EQ(frame.at(405, 310), BLUE);
    EXPECT_EQ(frame.at(400, 300), BLUE);
}

TEST_F(DrawingGuiTest, CustomCommandUploadsItsVerticesOnlyWhenTheyChange)
{
    TraceNode* trace = TraceNode::create({Vec2(100, 200.5f), Vec2(300, 200.5f)},
                                         CustomCommand::PrimitiveType::LINE_STRIP, Color4F(1, 1, 1, 1));
    scene->addChild(trace);
    // The total counter covers every CustomCommand, so only its change since this point is
    // compared.
    const unsigned long long totalBefore = CustomCommand::getTotalUploadCount();
    for (int i = 0; i < 3; ++i)
        drawtest::renderFrame(scene);
    EXPECT_EQ(trace->command().getUploadCount(), 1u) << "the first draw creates and fills the buffer";
    EXPECT_EQ(CustomCommand::getTotalUploadCount() - totalBefore, 1u);

    // New points mark the buffer as changed; of the two frames that follow, only the first should
    // upload.
    trace->setPoints({Vec2(100, 250.5f), Vec2(300, 250.5f)});
    const Frame frame = drawtest::renderFrame(scene);
    drawtest::renderFrame(scene);
    EXPECT_EQ(trace->command().getUploadCount(), 2u);
    EXPECT_EQ(CustomCommand::getTotalUploadCount() - totalBefore, 2u);
    EXPECT_EQ(frame.at(200, 250), WHITE) << "the new vertices are drawn";
    EXPECT_EQ(frame.at(200, 200), BLACK);
}

TEST_F(DrawingGuiTest, RenderTextureKeepsDrawsAtTheirWindowPixels)
{
    // The texture is the window's size, so its pixels map one to one onto window pixels.
    RenderTexture* texture = RenderTexture::create(960, 640);
    ASSERT_NE(texture, nullptr);
    // The expectation is that a render texture in the single-channel I8 format is refused.
    EXPECT_EQ(RenderTexture::create(960, 640, backend::PixelFormat::I8), nullptr);
    TraceNode* line = TraceNode::create({Vec2(100, 200.5f), Vec2(300, 200.5f)},
                                        CustomCommand::PrimitiveType::LINE_STRIP, Color4F(1, 1, 1, 1));
    IntoTextureNode* into = IntoTextureNode::create(texture, line);
    // removeFromParent would otherwise drop the last reference to the node before it is added
    // again.
    into->retain(); // taken out of the scene and put back
    scene->addChild(into);
    EXPECT_EQ(drawtest::renderFrame(scene).at(200, 200), BLACK) << "drawn into the texture, not the window";

    // Shown by its sprite over the window in later frames that leave the
    // texture alone: each pixel where the window would have had it.
    into->removeFromParent();
    // The window's centre point, so the texture's sprite covers the whole window and shows each
    // texel at its window pixel.
    texture->setPosition(480, 320);
    scene->addChild(texture);
    drawtest::renderFrame(scene);
    Frame frame = drawtest::renderFrame(scene);
    // Counts pixels in row y whose red channel is above zero, across the full 960-pixel width.
    auto inkedInRow = [](const Frame& f, int y) {
        int n = 0;
        for (int x = 0; x < 960; ++x)
            n += f.at(x, y).r > 0;
        return n;
    };
    EXPECT_EQ(frame.at(100, 200), WHITE);
    EXPECT_EQ(frame.at(299, 200), WHITE);
    // The line runs from x 100 to 300, so 200 lit pixels in row 200, and the rows just above and
    // below it are empty.
    EXPECT_EQ(inkedInRow(frame, 200), 200);
    EXPECT_EQ(inkedInRow(frame, 199) + inkedInRow(frame, 201), 0);

    // The window's scissor box clips the clear and the draws alike: a clear
    // in the box leaves the line outside it.
    into->capturing = false;
    // Capturing is off, so this frame only clears the texture, inside the box from x 150 to 250;
    // of the line's 200 pixels, the 100 inside the box are wiped.
    into->scissorX = 150;
    // At z -1 the node is visited before the texture's sprite, so the clear comes before the
    // texture is shown in the same frame.
    scene->addChild(into, -1);
    frame = drawtest::renderFrame(scene);
    EXPECT_EQ(inkedInRow(frame, 200), 100);
    EXPECT_EQ(frame.at(149, 200), WHITE);
    EXPECT_EQ(frame.at(150, 200), BLACK);
    into->capturing = true;
    into->scissorX = -1;
    // Hidden while the line is drawn into the texture again in full, then shown on its own once
    // the capturing node has been removed.
    texture->setVisible(false);
    drawtest::renderFrame(scene);
    into->removeFromParent();
    texture->setVisible(true);
    frame = drawtest::renderFrame(scene);
    EXPECT_EQ(inkedInRow(frame, 200), 200) << "drawn again in full";
    into->release();
}

TEST_F(DrawingGuiTest, SpriteWithACustomProgramStateGetsTheProjectionAndItsUniforms)
{
    // The application's density sprite: sprite vertex layout, u_MVPMatrix =
    // projection (vertices already in scene coordinates), u_texture on
    // slot 0 and a vec2 textureSize.
    const char* vert = R"(#version 330 core
in vec4 a_position;
in vec2 a_texCoord;
in vec4 a_color;
uniform mat4 u_MVPMatrix;
out vec2 v_texCoord;
out vec4 v_color;
void main() { gl_Position = u_MVPMatrix * a_position; v_texCoord = a_texCoord; v_color = a_color; }
)";
    const char* frag = R"(#version 330 core
in vec2 v_texCoord;
in vec4 v_color;
uniform sampler2D u_texture;
uniform vec2 textureSize;
out vec4 fragColor;
void main() { fragColor = vec4(texture(u_texture, v_texCoord).bgr * (textureSize.x / 1024.0), 1.0) * v_color; }
)";
    // The program state below replaces the sprite's own program, so the projection, the texture
    // and textureSize must all be supplied by hand.
    Sprite* sprite = spriteFromPixels("custom.png", 16, 16, quadrantsImage(8));
    ASSERT_NE(sprite, nullptr);
    sprite->getTexture()->setAliasTexParameters();
    auto* state = new backend::ProgramState(vert, frag);
    const Mat4& projection = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION);
    // Only the projection is used because, per the comment above, the sprite's vertices are
    // already in scene coordinates.
    state->setUniform(state->getUniformLocation("u_MVPMatrix"), projection.m, sizeof projection.m);
    const float size[2] = {1024, 256};
    // With x set to 1024 the factor textureSize.x / 1024 is exactly 1, so colours reach the window
    // unscaled apart from the channel swap.
    state->setUniform(state->getUniformLocation("textureSize"), size, sizeof size);
    // The texture is bound to slot 0 for the u_texture sampler.
    state->setTexture(state->getUniformLocation("u_texture"), 0, sprite->getTexture()->getBackendTexture());
    sprite->setProgramState(state);
    // The sprite holds its own reference after setProgramState, so the one from new is released.
    state->release();
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(500, 300);
    sprite->setScale(4);
    scene->addChild(sprite);

    const Frame frame = drawtest::renderFrame(scene);
    // The sprite covers x 500 to 564 and y 300 to 364, with 32-pixel quadrants; the shader's bgr
    // swizzle turns red into blue and blue into red, and leaves white as white.
    EXPECT_EQ(frame.at(516, 348), BLUE); // red, channels swapped by the program
    EXPECT_EQ(frame.at(516, 316), RED);  // blue
    EXPECT_EQ(frame.at(548, 316), WHITE);
}

TEST_F(DrawingGuiTest, HalfAlphaEdgeOfAScaledPngBlendsWithStraightAlpha)
{
    background->setColor(Color3B(0, 0, 255));
    // Left half opaque red, right half red at alpha 128.
    std::vector<unsigned char> pixels;
    // A 4 by 2 image whose two left columns are opaque red and whose two right columns are red at
    // alpha 128.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), {255, 0, 0, static_cast<unsigned char>(x < 2 ? 255 : 128)});
    Sprite* implicit = spriteFromPixels("half.png", 4, 2, pixels);
    Sprite* explicitBlend = Sprite::create(drawtest::scratchPath("half.png"));
    // The same image drawn with explicit straight-alpha blending, to compare against the default
    // blend row by row.
    explicitBlend->setBlendFunc({backend::BlendFactor::SRC_ALPHA, backend::BlendFactor::ONE_MINUS_SRC_ALPHA});
    // Opaque red inside a transparent black border.
    std::vector<unsigned char> framed(4 * 4 * 4, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x) {
            // (y·4 + x)·4 is the red byte of pixel (x, y), and +3 is its alpha, so the middle 2 by
            // 2 pixels become opaque red.
            framed[(y * 4 + x) * 4] = 255;
            framed[(y * 4 + x) * 4 + 3] = 255;
        }
    Sprite* bordered = spriteFromPixels("bordered.png", 4, 4, framed);
    int row = 0;
    for (Sprite* sprite : {implicit, explicitBlend, bordered}) {
        sprite->setAnchorPoint(Vec2(0, 0));
        // Rows are 100 points apart, so the images sit at y 100, 200 and 300, each scaled to 80
        // wide.
        sprite->setPosition(100, 100 + 100 * row++);
        sprite->setScale(20);
        scene->addChild(sprite);
    }

    const Frame frame = drawtest::renderFrame(scene);
    // x 170 is in the alpha-128 half, whose red over blue should give roughly (128, 0, 127).
    const Color4B half = frame.at(170, 120);
    EXPECT_LE(drawtest::colourDistance(half, Color4B(128, 0, 127, 255)), 2) << int(half.r) << "," << int(half.b);
    EXPECT_EQ(frame.at(110, 120), RED);
    for (int x = 100; x < 180; ++x) {
        // The explicit straight-alpha blend looks the same as the default.
        EXPECT_LE(drawtest::colourDistance(frame.at(x, 120), frame.at(x, 220)), 1) << x;
        // Across the filtered edge only red and blue mix: no darker fringe.
        const Color4B c = frame.at(x, 120);
        EXPECT_NEAR(c.r + c.b, 255, 3) << x;
    }
    for (int x = 100; x < 180; ++x) {
        // y 340 is the middle of the bordered sprite, which spans 300 to 380; blending against the
        // transparent black border texels must not darken red, so red plus blue stays about 255
        // and green stays 0.
        const Color4B c = frame.at(x, 340);
        EXPECT_NEAR(c.r + c.b, 255, 3) << "bordered " << x;
        EXPECT_EQ(c.g, 0);
    }
}

TEST_F(DrawingGuiTest, LabelInkLiesInsideItsMeasuredBox)
{
    const std::string font = drawtest::regularFontPath();
    Label* label = Label::createWithTTF("-00000.00dBm Δ∞°μµ 日本語", font, 24);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(100, 400);
    // Width 200 and height 0 let the text wrap, and RESIZE_HEIGHT grows the box to fit the wrapped
    // lines.
    Label* wrapped = Label::createWithTTF("Wrapped text keeps inside the width of its box", font, 20, Size(200, 0));
    wrapped->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    wrapped->setAnchorPoint(Vec2(0, 0));
    wrapped->setPosition(100, 150);
    Label* shrunk = Label::createWithTTF("A-full-32-byte-SSID-name-here-00", font, 24);
    shrunk->setOverflow(Label::Overflow::SHRINK);
    // SHRINK with a width of 120 must lower the rendering font size below 24 so that the long name
    // fits.
    shrunk->setDimensions(120, 0);
    shrunk->setAnchorPoint(Vec2(0, 0));
    shrunk->setPosition(600, 150);
    scene->addChild(label);
    scene->addChild(wrapped);
    scene->addChild(shrunk);

    const Frame frame = drawtest::renderFrame(scene);
    struct Box {
        Label* label;
        int inside = 0;
        int outside = 0;
        int topHalf = 0;
        int bottomHalf = 0;
    };
    // Each Box starts with zero counts; inked pixels in the margin count as outside, and only
    // those inside the box are split into halves.
    std::vector<Box> boxes = {{label}, {wrapped}, {shrunk}};
    for (Box& box : boxes) {
        const Rect r = box.label->getBoundingBox();
        // Scan the box and a margin of 20 pixels around it.
        for (int y = int(r.getMinY()) - 20; y < int(r.getMaxY()) + 20; ++y)
            for (int x = int(r.getMinX()) - 20; x < int(r.getMaxX()) + 20; ++x) {
                if (!inked(frame.at(x, y)))
                    continue;
                // Half-open bounds: a pixel at exactly the box's maximum x or y counts as outside.
                const bool within = x >= r.getMinX() && x < r.getMaxX() && y >= r.getMinY() && y < r.getMaxY();
                (within ? box.inside : box.outside)++;
                // Ink in both halves of the wrapped label shows that its lines after the first are
                // drawn as well.
                if (within)
                    (y >= r.getMidY() ? box.topHalf : box.bottomHalf)++;
            }
        EXPECT_GT(box.inside, 50);
        EXPECT_EQ(box.outside, 0);
    }
    EXPECT_GT(wrapped->getStringNumLines(), 1);
    EXPECT_GT(boxes[1].topHalf, 20);
    EXPECT_GT(boxes[1].bottomHalf, 20); // the wrapped lines are drawn too
    EXPECT_LT(shrunk->getRenderingFontSize(), 24);
}

TEST_F(DrawingGuiTest, SymbolsAndJapaneseAreInkedNotBoxes)
{
    const std::string font = drawtest::regularFontPath();
    // U+E000 is in neither font: the missing-glyph box, for comparison.
    const std::vector<std::string> texts = {"\uE000", "Δ", "∞", "°", "μ", "µ", "あ", "日", "語"};
    std::vector<Label*> labels;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Label* label = Label::createWithTTF(texts[i], font, 32);
        ASSERT_NE(label, nullptr) << texts[i];
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(40 + 80 * static_cast<float>(i), 300);
        scene->addChild(label);
        labels.push_back(label);
    }
    const Frame frame = drawtest::renderFrame(scene);
    // A 60 by 50 mask of ink from the label's corner; two masks compare equal only when the very
    // same pixels are inked.
    auto inkMask = [&](std::size_t i) {
        std::vector<bool> mask;
        for (int y = 300; y < 350; ++y)
            for (int x = 0; x < 60; ++x)
                mask.push_back(inked(frame.at(40 + 80 * static_cast<int>(i) + x, y)));
        return mask;
    };
    const std::vector<bool> box = inkMask(0);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        const std::vector<bool> mask = inkMask(i);
        EXPECT_GT(std::count(mask.begin(), mask.end(), true), 10) << texts[i];
        EXPECT_NE(mask, box) << texts[i] << " drawn as the missing-glyph box";
    }
}

TEST_F(DrawingGuiTest, LabelSpanningSeveralAtlasPagesDrawsEveryGlyph)
{
    // 60 distinct kana at 72 points fill more than one atlas page.
    std::string text;
    // 60 characters starting at U+3042, with a newline before every 12th after the first, so 5
    // lines of 12.
    for (char32_t c = 0x3042; c < 0x3042 + 60; ++c) {
        if (c > 0x3042 && (c - 0x3042) % 12 == 0)
            text += '\n';
        // Three-byte UTF-8: for U+3042 the bytes are 0xE0|3 = 0xE3, 0x80|((0x3042>>6)&0x3F) = 0x81
        // and 0x80|(0x3042&0x3F) = 0x82.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    Label* label = Label::createWithTTF(text, drawtest::regularFontPath(), 72);
    ASSERT_NE(label, nullptr);
    // Without more than one atlas page the test would not cover drawing from a second page.
    ASSERT_GT(label->getPageCount(), 1u);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(20, 40);
    scene->addChild(label);

    const Frame frame = drawtest::renderFrame(scene);
    const auto& glyphs = label->getTextLayout().getGlyphs();
    ASSERT_EQ(glyphs.size(), 60u);
    // For each placed glyph, a 72-pixel-wide window from 14 below its baseline to 60 above must
    // hold more than 30 inked pixels; a failure prints the glyph's code in hex.
    for (const TextLayout::Placed& glyph : glyphs) {
        int ink = 0;
        for (int y = -14; y < 60; ++y)
            for (int x = 0; x < 72; ++x)
                ink += inked(frame.at(20 + static_cast<int>(glyph.x) + x, 40 + static_cast<int>(glyph.baseline) + y));
        EXPECT_GT(ink, 30) << std::hex << static_cast<unsigned>(glyph.character);
    }
}

TEST_F(DrawingGuiTest, TextOfAnEarlierWindowIsDrawnAgainInTheNext)
{
    // The glyph atlas pages are textures of the first window's context: the
    // second window must not reuse their places with nothing behind them.
    const std::string text = "Trevalo -42.5 dBm";
    auto inkAt = [&](const Frame& frame, int left) {
        std::vector<bool> mask;
        for (int y = 290; y < 350; ++y)
            for (int x = left; x < left + 400; ++x)
                mask.push_back(inked(frame.at(x, y)));
        return mask;
    };
    Label* kept = Label::createWithTTF(text, drawtest::regularFontPath(), 32);
    ASSERT_NE(kept, nullptr);
    // Keeps the label alive through end() and through its removal from the first scene, so it can
    // be moved into the second window's scene.
    kept->retain();
    kept->setAnchorPoint(Vec2(0, 0));
    kept->setPosition(40, 300);
    scene->addChild(kept);
    const std::vector<bool> first = inkAt(drawtest::renderFrame(scene), 40);
    EXPECT_GT(std::count(first.begin(), first.end(), true), 200);

    // Ending the director tears down the first window; a second one is then opened for the rest of
    // the test.
    Director::getInstance()->end();
    ASSERT_TRUE(drawtest::openWindow());
    Scene* next = Scene::create();
    next->addChild(LayerColor::create(Color4B(0, 0, 0, 255)), -100);
    kept->removeFromParent();
    next->addChild(kept); // laid out in the first window
    kept->release();
    Label* fresh = Label::createWithTTF(text, drawtest::regularFontPath(), 32);
    fresh->setAnchorPoint(Vec2(0, 0));
    fresh->setPosition(480, 300);
    next->addChild(fresh);
    const Frame frame = drawtest::renderFrame(next);
    // The fresh label and the carried-over one must both ink exactly the same pixels as the label
    // did in the first window.
    EXPECT_EQ(inkAt(frame, 480), first);
    EXPECT_EQ(inkAt(frame, 40), first);
}

TEST_F(DrawingGuiTest, CaptureScreenWritesWhatWasDrawnAsAnRgbPngLibharuLoads)
{
    background->setColor(Color3B(30, 60, 90));
    // An opaque 100 by 50 patch, plus a translucent one further up; the capture must still have
    // full alpha where the translucent patch lies.
    LayerColor* patch = LayerColor::create(Color4B(200, 100, 0, 255), 100, 50);
    patch->setPosition(10, 20); // near the bottom: catches a missing flip
    scene->addChild(patch);
    LayerColor* translucent = LayerColor::create(Color4B(255, 255, 255, 128), 100, 50);
    translucent->setPosition(500, 500);
    scene->addChild(translucent);

    const std::string path = drawtest::scratchPath("capture.png");
    bool called = false;
    bool succeeded = false;
    std::string reported;
    utils::captureScreen(
        [&](bool ok, const std::string& file) {
            called = true;
            succeeded = ok;
            reported = file;
        },
        path);
    // A capture without a callback must still write its file, which is checked at the end of the
    // test.
    utils::captureScreen(nullptr, drawtest::scratchPath("no-callback.png"));
    EXPECT_FALSE(called); // not before the next frame
    // Both captures are taken during this frame, so the callback must have run by the time
    // renderFrame returns.
    const Frame frame = drawtest::renderFrame(scene);
    ASSERT_TRUE(called);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(reported, path);

    Image image;
    ASSERT_TRUE(image.initWithImageFile(path)) << image.getError();
    ASSERT_EQ(image.getWidth(), frame.width);
    ASSERT_EQ(image.getHeight(), frame.height);
    int mismatches = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // Image rows run top down while frame rows run bottom up, so frame row y maps to image
            // row height − 1 − y; for example, frame row 0 is image row 639.
            const unsigned char* p = image.getData() + (static_cast<std::size_t>(frame.height - 1 - y) * frame.width + x) * 4;
            const Color4B read = frame.at(x, y);
            // Every pixel must match the frame's colour with alpha 255, because the file is
            // expected to hold RGB data.
            if (p[0] != read.r || p[1] != read.g || p[2] != read.b || p[3] != 255)
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    // The patch's colour must come through exactly; the frame's own alpha there is not compared.
    EXPECT_EQ(frame.at(50, 40), Color4B(200, 100, 0, frame.at(50, 40).a));

    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    // libharu must accept the PNG and read back its size of 960 by 640.
    HPDF_Image loaded = HPDF_LoadPngImageFromFile(pdf, path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(HPDF_Image_GetWidth(loaded), 960u);
    EXPECT_EQ(HPDF_Image_GetHeight(loaded), 640u);
    HPDF_Free(pdf);
    Image second;
    EXPECT_TRUE(second.initWithImageFile(drawtest::scratchPath("no-callback.png")));
}

TEST_F(DrawingGuiTest, RendererLimitsComeFromTheContext)
{
    // Removes the environment override and rebuilds the Configuration singleton, so the
    // texture-size limit must come from the live context.
    unsetenv("TREVALO_MAX_TEXTURE_SIZE");
    Configuration::destroyInstance();
    EXPECT_GE(Configuration::getInstance()->getMaxTextureSize(), 2048);
    const int dpi = Device::getDPI();
    // A device DPI is expected to fall between 72 and 480.
    EXPECT_GE(dpi, 72);
    EXPECT_LE(dpi, 480);
}

// Everything above in one scene, captured for a person to look at: set
// TREVALO_SHOWCASE_PNG to a path to keep the picture.
TEST_F(DrawingGuiTest, ShowcaseSceneIsCaptured)
{
    const std::string font = drawtest::regularFontPath();
    background->setColor(Color3B(40, 40, 48));

    // Builds the quadrant image once; the sprites below share its texture, and the nine-slice
    // panel loads the same file by path.
    Sprite* quadrants = spriteFromPixels("showcase-quadrants.png", 16, 16, quadrantsImage(8));
    quadrants->getTexture()->setAliasTexParameters();
    const struct {
        Vec2 position;
        float scaleY;
        bool flipX;
        Rect rect;
        Color3B tint;
    } sprites[] = {
        {Vec2(60, 560), 4, false, Rect::ZERO, Color3B::WHITE},
        {Vec2(140, 560), 4, true, Rect::ZERO, Color3B::WHITE},
        {Vec2(220, 560), -4, false, Rect::ZERO, Color3B::WHITE},
        {Vec2(300, 560), 4, false, Rect(8, 8, 8, 8), Color3B(255, 128, 0)},
    };
    for (const auto& s : sprites) {
        Sprite* sprite = Sprite::createWithTexture(quadrants->getTexture());
        // Rect::ZERO stands for the whole texture; an 8-pixel sub-rectangle is scaled by 8 instead
        // of 4, so it comes out 64 pixels wide like the whole 16-pixel image.
        if (!s.rect.equals(Rect::ZERO))
            sprite->setTextureRect(s.rect);
        sprite->setPosition(s.position);
        sprite->setScale(s.rect.equals(Rect::ZERO) ? 4 : 8);
        // Only a negative entry overrides the y scale, which mirrors that sprite vertically.
        if (s.scaleY < 0)
            sprite->setScaleY(s.scaleY);
        sprite->setFlippedX(s.flipX);
        sprite->setColor(s.tint);
        scene->addChild(sprite);
    }

    std::vector<unsigned char> half;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            half.insert(half.end(), {255, 0, 0, static_cast<unsigned char>(x < 2 ? 255 : 128)});
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 120, 60);
    blue->setPosition(360, 520);
    scene->addChild(blue);
    Sprite* halfAlpha = spriteFromPixels("showcase-half.png", 4, 2, half);
    halfAlpha->setAnchorPoint(Vec2(0, 0));
    halfAlpha->setPosition(380, 530);
    halfAlpha->setScale(20);
    scene->addChild(halfAlpha);

    ui::Scale9Sprite* panel = ui::Scale9Sprite::create(drawtest::scratchPath("showcase-quadrants.png"));
    panel->setContentSize(Size(160, 60));
    panel->setPosition(600, 560);
    scene->addChild(panel);

    DrawNode* node = DrawNode::create(2);
    for (int i = 0; i <= 10; ++i)
        node->drawLine(Vec2(40 + 40 * i, 180), Vec2(40 + 40 * i, 480), Color4F(0.15f, 0.15f, 0.15f, 1));
    node->drawRect(Vec2(40, 180), Vec2(440, 480), Color4F(0.5f, 0.5f, 0.5f, 1));
    std::vector<Vec2> trace;
    std::vector<Vec2> dots;
    // 81 samples 5 points apart, spanning x 40 to 440.
    for (int i = 0; i <= 80; ++i) {
        const float x = 40 + 5 * static_cast<float>(i);
        trace.emplace_back(x, 330 + 100 * std::sin(i / 8.0f));
        dots.emplace_back(x, 300 + 60 * std::cos(i / 6.0f));
    }
    node->drawPoly(trace.data(), static_cast<unsigned>(trace.size()), false, Color4F(0.25f, 0.25f, 0.84f, 1));
    node->drawPoints(dots.data(), static_cast<unsigned>(dots.size()), 2, Color4F(0, 1, 0, 1));
    node->drawSolidRect(Vec2(60, 200), Vec2(160, 240), Color4F(0, 0.6f, 0.937f, 0.5f));
    // Radius 60 with a y scale of 0.5 draws a 120 by 60 ellipse.
    node->drawCircle(Vec2(330, 240), 60, 0, 40, false, 1, 0.5f, Color4F(1, 1, 0, 1));
    scene->addChild(node);

    std::vector<Vec2> wave;
    for (int i = 0; i <= 100; ++i)
        wave.emplace_back(480 + 4 * static_cast<float>(i), 120 + 40 * std::sin(i / 5.0f));
    scene->addChild(TraceNode::create(wave, CustomCommand::PrimitiveType::LINE_STRIP, Color4F(1, 0.3f, 0.3f, 0.8f)));

    Label* title = Label::createWithTTF("-00000.00dBm  Δ ∞ ° μ µ  日本語のラベル", font, 24);
    title->setAnchorPoint(Vec2(0, 0));
    title->setPosition(480, 440);
    scene->addChild(title);
    Label* wrapped = Label::createWithTTF("RESIZE_HEIGHT wraps this sentence at 220 points and grows downwards.",
                                          font, 18, Size(220, 0), TextHAlignment::CENTER);
    wrapped->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    wrapped->setTextColor(Color4B(192, 192, 192, 255));
    wrapped->setAnchorPoint(Vec2(0, 1));
    wrapped->setPosition(480, 420);
    scene->addChild(wrapped);
    Label* shrunk = Label::createWithTTF("A-full-32-byte-SSID-name-here-00", font, 24);
    shrunk->setOverflow(Label::Overflow::SHRINK);
    shrunk->setDimensions(160, 0);
    shrunk->setAnchorPoint(Vec2(0, 0));
    shrunk->setPosition(720, 380);
    shrunk->setTextColor(Color4B(255, 255, 255, 160));
    scene->addChild(shrunk);
    // The font name is empty.
    Label* system = Label::createWithSystemFont("system font fallback", "", 16);
    system->setColor(Color3B(166, 166, 166));
    system->setAnchorPoint(Vec2(0, 0));
    system->setPosition(720, 340);
    scene->addChild(system);
    // Draws each label's bounding box as a one-point-wide outline, so a viewer can see whether the
    // text stays inside its box.
    DrawNode* boxes = DrawNode::create(1);
    for (Label* label : {title, wrapped, shrunk, system}) {
        const Rect r = label->getBoundingBox();
        boxes->drawRect(r.origin, Vec2(r.getMaxX(), r.getMaxY()), Color4F(1, 0, 1, 0.6f));
    }
    scene->addChild(boxes);

    const char* keep = std::getenv("TREVALO_SHOWCASE_PNG");
    // Uses the path from the environment only when it is set and not empty; otherwise the picture
    // goes to the scratch directory.
    const std::string path = keep && *keep ? std::string(keep) : drawtest::scratchPath("showcase.png");
    bool saved = false;
    utils::captureScreen([&](bool ok, const std::string&) { saved = ok; }, path);
    // The capture happens during this frame, so saved is set once renderFrame returns.
    drawtest::renderFrame(scene);
    EXPECT_TRUE(saved) << path;
}
