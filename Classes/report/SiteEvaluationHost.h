#pragma once

class SiteEvaluationPreview;

// What the report's views ask of the scene that runs the report sequence
// (the main scene implements it). They reach it through running(): the
// director's running scene when that scene is a host, else null, in which
// case the view skips the call. Main thread only.
class SiteEvaluationHost {
public:
    // Hides the menus, captures the graphs, fills the report and opens its
    // preview (the account form's Generate Report on a graded network).
    virtual void startSiteEvaluationReport() = 0;
    // The preview has removed itself from the scene (Save, Email, Cancel):
    // when it is the host's current one, the host lets it go (after the
    // touch that closed it has been handled) and deletes the screenshot.
    virtual void removeSiteEvaluationPreview(SiteEvaluationPreview* preview) = 0;

    static SiteEvaluationHost* running();

protected:
    SiteEvaluationHost() = default;
    virtual ~SiteEvaluationHost() = default;
};
