namespace marvolet_analysis_detail { int placeholder = 0; }
